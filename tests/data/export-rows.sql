-- A results window of 20,000 samples for the table export's round trip:
-- 5,000 patients with four samples each, and an analysis of type 0 or 1 per
-- sample with twelve results. Some values are missing (-172459), some dates
-- unknown, some descriptions hold commas, quotes and line ends.
SET NAMES utf8mb4;

INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS)
SELECT seq, CONCAT('Фамилия', seq), ELT(1 + seq % 3, 'Анна', 'Олег', 'Ёлка'), IF(seq % 4 = 0, '', 'Отчество'),
       IF(seq % 13 = 0, '0000-00-00', DATE('1940-01-01') + INTERVAL ((seq * 7919) % 21900) DAY),
       seq % 2, seq % 4, '', '2010-01-01', '', '2012-01-01', 0
  FROM seq_1_to_5000;

INSERT INTO samples (ID, TYPE, SOURCETYPE, SDATE, RDATE, RNAQ, RIN, LOCATION, LOCDESCR, DESCR, SFORM, PATID, LOCTYPE,
                     STORDATE)
SELECT seq, seq % 4, seq % 3,
       DATE('2010-01-01') + INTERVAL ((seq * 13) % 1000) DAY,
       IF(seq % 10 = 0, '0000-00-00', DATE('2010-01-02') + INTERVAL ((seq * 13) % 1000) DAY),
       ROUND(((seq * 7) % 4000) / 100, 2), IF(seq % 7 = 0, -172459, ROUND(4 + (seq % 60) / 10, 1)), 0,
       CONCAT('\\Все\\Морозильник ', seq % 3, '\\Полка ', seq % 9, '\\'),
       IF(seq % 5 = 0, CONCAT('Аликвота, "', seq, '"\r\nвторая строка'), ''),
       seq % 3, 1 + (seq - 1) DIV 4, seq % 4, DATE('2010-01-03') + INTERVAL ((seq * 13) % 1000) DAY
  FROM seq_1_to_20000;

INSERT INTO analysis (ID, SID, TYPE, ADATE, DESCR, EXTRADESCR, RESPRES, RES0, RES1, RES2, RES3, RES4, RES5, RES6, RES7,
                      RES8, RES9, RES10, RES11)
SELECT 100000 + seq, seq, seq % 2, DATE('2011-02-01') + INTERVAL ((seq * 11) % 1000) DAY,
       IF(seq % 3 = 0, CONCAT('Серия ', seq DIV 100), ''), '', 0,
       ROUND(((seq * 7919) % 1000) / 100, 3), ROUND(((seq * 104729) % 1000) / 250, 4),
       IF(seq % 11 = 0, -172459, ROUND(((seq * 31) % 500) / 10, 2)), ROUND(((seq * 17) % 100) / 7, 4),
       ROUND((seq % 90) / 3, 3), -(seq % 1000) / 7e5, ROUND(((seq * 53) % 700) / 70, 3), 1e-7 * seq,
       ROUND(((seq * 67) % 800) / 80, 3), ROUND(((seq * 71) % 900) / 90, 3), seq * 1234.5, 1e20 + seq
  FROM seq_1_to_20000;
