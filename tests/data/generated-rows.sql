-- Rows generated beside the demo data, so that every list, search and
-- report of a journey picks its answer out of many: 300 patients with three
-- samples each spread over the demo's storage places, and two analyses per
-- sample with twelve results. IDs lie above the demo's own.
SET NAMES utf8mb4;

INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS)
SELECT 1000 + seq,
       CONCAT(ELT(1 + seq % 12, 'Алексеев', 'Борисов', 'Васильев', 'Голубев', 'Дмитриев', 'Егоров', 'Жуков',
                  'Зайцев', 'Ильин', 'Комаров', 'Лебедев', 'Морозов'), IF(seq % 2 = 1, 'а', '')),
       IF(seq % 2 = 1, ELT(1 + (seq DIV 2) % 6, 'Анна', 'Елена', 'Ольга', 'Татьяна', 'Наталья', 'Ирина'),
                       ELT(1 + (seq DIV 2) % 6, 'Андрей', 'Виктор', 'Денис', 'Игорь', 'Максим', 'Роман')),
       CONCAT(ELT(1 + (seq DIV 3) % 4, 'Сергеев', 'Павлов', 'Николаев', 'Юрьев'), IF(seq % 2 = 1, 'на', 'ич')),
       DATE('1940-01-01') + INTERVAL ((seq * 7919) % 21900) DAY,
       seq % 2, seq % 4,
       ELT(1 + seq % 5, 'Вариант M1', 'Вариант M2, t(8;21)', 'B-ОЛЛ', 'Хроническая фаза', 'РАКИ-2'),
       DATE('2008-01-01') + INTERVAL ((seq * 37) % 1500) DAY,
       CONCAT('Поток ', seq DIV 50, CHAR(1), 'Г-', 3000 + seq),
       DATE('2012-01-01') + INTERVAL (seq % 300) DAY,
       seq % 6
  FROM seq_1_to_300;

INSERT INTO samples (ID, TYPE, SOURCETYPE, SDATE, RDATE, RNAQ, RIN, LOCATION, LOCDESCR, DESCR, SFORM, PATID, LOCTYPE,
                     STORDATE)
SELECT 10000 + seq, seq % 3, (seq DIV 3) % 3,
       DATE('2010-01-01') + INTERVAL ((seq * 13) % 1000) DAY,
       DATE('2010-01-02') + INTERVAL ((seq * 13) % 1000) DAY,
       ROUND(1 + ((seq * 7) % 400) / 10, 2), ROUND(4 + (seq % 60) / 10, 1), 0,
       ELT(1 + seq % 9, '\\Все\\Морозильник 1 (-80)\\Полка 1\\Коробка A1\\',
           '\\Все\\Морозильник 1 (-80)\\Полка 1\\Коробка A2\\', '\\Все\\Морозильник 1 (-80)\\Полка 2\\Коробка B1\\',
           '\\Все\\Морозильник 2 (-80)\\Полка 1\\Коробка C1\\', '\\Все\\Морозильник 3 (-20)\\Полка 1\\Коробка D1\\',
           '\\Все\\Сосуд Дьюара\\Канистра 1\\Штатив 1\\', '\\Все\\Сосуд Дьюара\\Канистра 2\\Штатив 1\\',
           '\\Все\\Морозильник 2 (-80)\\Полка 2\\Коробка C2\\', '\\Все\\Морозильник 2 (-80)\\Полка 2\\'),
       IF(seq % 7 = 0, 'Аликвота', ''), seq % 3, 1001 + (seq - 1) DIV 3, seq % 3,
       DATE('2010-01-03') + INTERVAL ((seq * 13) % 1000) DAY
  FROM seq_1_to_900;

INSERT INTO analysis (ID, SID, TYPE, ADATE, DESCR, EXTRADESCR, RESPRES, RES0, RES1, RES2, RES3, RES4, RES5, RES6, RES7,
                      RES8, RES9, RES10, RES11)
SELECT 20000 + seq, 10001 + (seq - 1) DIV 2, seq % 2,
       DATE('2010-02-01') + INTERVAL ((seq * 11) % 1000) DAY,
       CONCAT('Серия ', seq DIV 100), '', 0,
       ROUND(((seq * 7919) % 1000) / 100, 3), ROUND(((seq * 104729) % 1000) / 250, 4),
       ROUND(((seq * 31) % 500) / 10, 2), ROUND(((seq * 17) % 100) / 7, 4), ROUND((seq % 90) / 3, 3),
       ROUND(((seq * 29) % 1000) / 250, 3), ROUND(((seq * 53) % 700) / 70, 3), ROUND(((seq * 61) % 300) / 3, 2),
       ROUND(((seq * 67) % 800) / 80, 3), ROUND(((seq * 71) % 900) / 90, 3), ROUND(((seq * 73) % 600) / 6, 2),
       ROUND(((seq * 79) % 400) / 40, 3)
  FROM seq_1_to_1800;
