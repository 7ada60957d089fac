-- Demo patients of the patients page: every column filled, card numbers
-- after 0x01 in COMMENT, statuses and diagnoses of every kind, documents
-- in the data folder's AddFiles (scripts/demo-data).
SET NAMES utf8mb4;

INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (101, "Григорьева", "Вера", "Николаевна", "1979-8-23", 1, 2, "Хроническая фаза, BCR-ABL1 p210", "2010-2-11", "Наблюдается амбулаторно
Иматиниб с 03.2010К-2001", "2012-6-14", 1);
INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (102, "О'Коннор", "Дэниел", "", "1966-12-2", 0, 3, "РАКИ-1, del(5q)", "2011-11-30", "Иностранный гражданинК-2002", "2012-10-1", 3);
INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (103, "Ефимов", "Станислав", "Юрьевич", "2001-1-9", 0, 1, "T-ОЛЛ, высокий риск", "2012-8-7", "К-2003", "2012-12-20", 2);
INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (104, "Щербакова", "Лидия", "Павловна", "1938-5-31", 1, 0, "Вариант M0", "2009-4-17", "Переведена в хосписК-2004", "2010-1-25", 5);
INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (105, "Александров-Белый", "Константин", "Владимирович", "1990-10-10", 0, 0, "Вариант M3, t(15;17)", "2012-3-5", "Ремиссия после ATRAК-2005", "2012-7-1", 1);
INSERT INTO patients (ID, LNAME, FNAME, MNAME, BDATE, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) VALUES (106, "Жукова", "Ксения", "", "1985-7-4", 1, 3, "РА", "2011-5-26", "Выбыла: переездК-2006", "2012-2-2", 4);
