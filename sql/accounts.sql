-- The program's server accounts: two for each user ('ID'@'%' and
-- 'ID'@localhost), made, changed and dropped only by the procedures below.
-- They run with the owner's rights, so no account of the program needs
-- CREATE USER, GRANT OPTION or any right on the mysql database: users who
-- manage users get EXECUTE on these procedures and nothing server-wide.
--
-- An account is the program's when it holds the role kovra_account, granted
-- by kovra_create_account. The server grants a new role to its creator WITH
-- ADMIN OPTION, so the owner holds it too: only a grant without the admin
-- option marks an account, and root, the owner and the server's own accounts
-- are never the program's whatever they hold.
--
-- The rights an account was given are kept in program_accounts (written by
-- kovra_sync_rights only): the callers' own rights are read there, not from
-- users, whose rows users with the right to edit users write themselves.
-- Passwords arrive hashed by the client ('*' and 40 hex digits), so no log
-- holds one in the clear.

CREATE ROLE IF NOT EXISTS kovra_account;

CREATE TABLE IF NOT EXISTS program_accounts (
  ID VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL PRIMARY KEY,
  ROLE INT UNSIGNED NOT NULL
) ENGINE=InnoDB;

-- At most this many connections of one account at once.
CREATE OR REPLACE FUNCTION kovra_connection_limit() RETURNS INT DETERMINISTIC NO SQL RETURN 32;

-- The name the session logged in with (USER() is name@host; a host name has
-- no '@', a login name may).
CREATE OR REPLACE FUNCTION kovra_caller() RETURNS VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin
  NOT DETERMINISTIC NO SQL
  RETURN CONVERT(LEFT(USER(), CHAR_LENGTH(USER()) - CHAR_LENGTH(SUBSTRING_INDEX(USER(), '@', -1)) - 1)
                 USING utf8mb4);

-- Inside these definer routines CURRENT_USER() is the owner.
CREATE OR REPLACE FUNCTION kovra_is_owner() RETURNS BOOL NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
  RETURN kovra_caller() = CONVERT(SUBSTRING_INDEX(CURRENT_USER(), '@', 1) USING utf8mb4) COLLATE utf8mb4_bin;

-- ROLE as stored (bits, a superuser's 32 ones, or a mark of an unfinished
-- change over the bits) to the rights it stands for: a superuser holds every
-- bit, editing users includes viewing them.
CREATE OR REPLACE FUNCTION kovra_bits(stored BIGINT UNSIGNED) RETURNS INT UNSIGNED DETERMINISTIC NO SQL
  RETURN IF(stored & 1024, 4095, IF(stored & 512, (stored & 4095) | 256, stored & 4095));

CREATE OR REPLACE FUNCTION kovra_role_valid(stored BIGINT UNSIGNED) RETURNS BOOL DETERMINISTIC NO SQL
  RETURN stored = 4294967295 OR (stored & 4294963200) IN (0, 2415919104, 2684354560, 3221225472);

CREATE OR REPLACE FUNCTION kovra_reserved(name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  RETURNS BOOL NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
  RETURN name IS NULL OR name IN ('', 'root', 'mariadb.sys', 'mysql', 'PUBLIC')
      OR name = CONVERT(SUBSTRING_INDEX(CURRENT_USER(), '@', 1) USING utf8mb4) COLLATE utf8mb4_bin;

CREATE OR REPLACE FUNCTION kovra_marked(name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                        on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  RETURNS BOOL NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
  RETURN NOT kovra_reserved(name) AND on_host IN ('%', 'localhost')
     AND EXISTS (SELECT 1 FROM mysql.roles_mapping m
                  WHERE m.User = name AND m.Host = on_host AND m.Role = 'kovra_account' AND m.Admin_option <> 'Y');

-- Whether the program's account exists (the users page asks when it takes
-- up a rename cut short).
CREATE OR REPLACE FUNCTION kovra_account_present(name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                                 on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  RETURNS BOOL NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
  RETURN kovra_marked(name, on_host);

-- The rights the server gave the caller (the owner holds all).
CREATE OR REPLACE FUNCTION kovra_caller_bits() RETURNS INT UNSIGNED
  NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
  RETURN IF(kovra_is_owner(), 4095,
            IFNULL((SELECT kovra_bits(ROLE) FROM program_accounts WHERE ID = kovra_caller()), 0));

-- The bits of a user's row (0 without a row, or while its deletion runs).
CREATE OR REPLACE FUNCTION kovra_row_role(name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  RETURNS INT UNSIGNED NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
  RETURN IFNULL((SELECT IF((ROLE & 4294963200) = 3221225472, 0, ROLE & 4095) FROM users
                  WHERE CONVERT(ID USING utf8mb4) COLLATE utf8mb4_bin = name LIMIT 1), 0);

DELIMITER //

-- EXECUTE IMMEDIATE takes no stored function in its expression.
CREATE OR REPLACE PROCEDURE kovra_run(IN stmt MEDIUMTEXT CHARACTER SET utf8mb4) SQL SECURITY DEFINER
BEGIN
  EXECUTE IMMEDIATE stmt;
END//

-- A change of users' rows or accounts by the caller: it must hold the right
-- to edit users, and every right the user holds, had or gets. Its own
-- rights (self: the change is of the caller's own user) it may not change.
CREATE OR REPLACE PROCEDURE kovra_check_change(IN self BOOL, IN old_bits INT UNSIGNED, IN new_bits INT UNSIGNED)
  SQL SECURITY DEFINER
BEGIN
  DECLARE mine INT UNSIGNED DEFAULT kovra_caller_bits();
  IF NOT kovra_is_owner() THEN
    IF mine & 1536 = 0 THEN
      SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1142, MESSAGE_TEXT = 'Only a user who may edit users changes them';
    END IF;
    IF (IFNULL(old_bits, 0) | IFNULL(new_bits, 0)) & ~mine & 4095 <> 0 THEN
      SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1142, MESSAGE_TEXT = 'A user may not give or take rights it does not hold';
    END IF;
    IF self AND new_bits IS NOT NULL AND new_bits <> mine THEN
      SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1142, MESSAGE_TEXT = 'A user may not change its own rights';
    END IF;
  END IF;
END//

-- Rows of users are checked as they are written. IDs stay cp1251 here: a
-- conversion would fail the write of a byte that has no character.
CREATE OR REPLACE PROCEDURE kovra_check_row(IN old_id VARCHAR(128) CHARACTER SET cp1251 COLLATE cp1251_bin,
                                            IN old_role INT UNSIGNED,
                                            IN new_id VARCHAR(128) CHARACTER SET cp1251 COLLATE cp1251_bin,
                                            IN new_role INT UNSIGNED)
  SQL SECURITY DEFINER
BEGIN
  IF new_role IS NOT NULL AND NOT kovra_role_valid(new_role) THEN
    SIGNAL SQLSTATE '22003' SET MYSQL_ERRNO = 1264, MESSAGE_TEXT = 'ROLE is not a set of privilege bits';
  END IF;
  CALL kovra_check_change(CONVERT(kovra_caller() USING cp1251) COLLATE cp1251_bin IN (old_id, new_id),
                          IF(old_role IS NULL, NULL, kovra_bits(old_role)),
                          IF(new_role IS NULL, NULL, kovra_bits(new_role)));
END//

-- The caller may manage the program's user name as it stands.
CREATE OR REPLACE PROCEDURE kovra_check_target(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  SQL SECURITY DEFINER
BEGIN
  IF kovra_reserved(name) THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1227, MESSAGE_TEXT = 'This account is not one of the program''s users';
  END IF;
  CALL kovra_check_change(name = kovra_caller(),
                          IFNULL((SELECT kovra_bits(ROLE) FROM program_accounts WHERE ID = name), 0), NULL);
  CALL kovra_check_change(name = kovra_caller(), kovra_bits(kovra_row_role(name)), NULL);
END//

CREATE OR REPLACE PROCEDURE kovra_check_account(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                                IN on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  SQL SECURITY DEFINER
BEGIN
  CALL kovra_check_target(name);
  IF NOT kovra_marked(name, on_host) THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'No such account of the program';
  END IF;
END//

CREATE OR REPLACE FUNCTION kovra_account(name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                         on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  RETURNS VARCHAR(400) CHARACTER SET utf8mb4 DETERMINISTIC NO SQL
  RETURN CONCAT(QUOTE(name), '@', QUOTE(on_host))//

CREATE OR REPLACE PROCEDURE kovra_check_hash(IN hash VARCHAR(64))
BEGIN
  IF hash IS NULL OR NOT (BINARY hash RLIKE '^[*][0-9A-F]{40}$') THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1827, MESSAGE_TEXT = 'The password must come hashed';
  END IF;
END//

-- Makes the account of a user whose row exists. take_over: an account of
-- the program already there (an addition cut short) gets the password.
CREATE OR REPLACE PROCEDURE kovra_create_account(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                                 IN on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                                 IN hash VARCHAR(64), IN take_over BOOL)
  SQL SECURITY DEFINER
BEGIN
  CALL kovra_check_target(name);
  CALL kovra_check_hash(hash);
  IF on_host NOT IN ('%', 'localhost') THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'A user''s accounts are ''%'' and localhost';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM users WHERE CONVERT(ID USING utf8mb4) COLLATE utf8mb4_bin = name) THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'An account is made for a user''s row';
  END IF;
  IF EXISTS (SELECT 1 FROM mysql.user WHERE User = name AND Host = on_host) THEN
    IF NOT (take_over AND kovra_marked(name, on_host)) THEN
      SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'The account exists already';
    END IF;
    CALL kovra_run(CONCAT('ALTER USER ', kovra_account(name, on_host), ' IDENTIFIED BY PASSWORD ', QUOTE(hash)));
  ELSE
    CALL kovra_run(CONCAT('CREATE USER ', kovra_account(name, on_host), ' IDENTIFIED BY PASSWORD ', QUOTE(hash),
                             ' WITH MAX_USER_CONNECTIONS ', kovra_connection_limit()));
    CALL kovra_run(CONCAT('GRANT kovra_account TO ', kovra_account(name, on_host)));
  END IF;
END//

CREATE OR REPLACE PROCEDURE kovra_set_password(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                               IN on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                               IN hash VARCHAR(64))
  SQL SECURITY DEFINER
BEGIN
  CALL kovra_check_account(name, on_host);
  CALL kovra_check_hash(hash);
  CALL kovra_run(CONCAT('ALTER USER ', kovra_account(name, on_host), ' IDENTIFIED BY PASSWORD ', QUOTE(hash)));
END//

CREATE OR REPLACE PROCEDURE kovra_drop_account(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                               IN on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  SQL SECURITY DEFINER
BEGIN
  CALL kovra_check_account(name, on_host);
  IF name = kovra_caller() THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1227, MESSAGE_TEXT = 'A user may not drop its own account';
  END IF;
  CALL kovra_run(CONCAT('DROP USER ', kovra_account(name, on_host)));
  IF NOT EXISTS (SELECT 1 FROM mysql.user WHERE User = name) THEN
    DELETE FROM program_accounts WHERE ID = name;
  END IF;
END//

-- Both accounts of a user at once.
CREATE OR REPLACE PROCEDURE kovra_rename_account(IN old_name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                                 IN new_name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  SQL SECURITY DEFINER
BEGIN
  DECLARE renames TEXT;
  CALL kovra_check_target(old_name);
  IF kovra_reserved(new_name) OR EXISTS (SELECT 1 FROM mysql.user WHERE User = new_name) THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'The new name is taken';
  END IF;
  IF old_name = kovra_caller() THEN
    SIGNAL SQLSTATE '42000' SET MYSQL_ERRNO = 1227, MESSAGE_TEXT = 'A user may not rename its own account';
  END IF;
  IF EXISTS (SELECT 1 FROM mysql.user WHERE User = old_name AND NOT kovra_marked(User, Host)) THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'No such account of the program';
  END IF;
  SELECT GROUP_CONCAT(kovra_account(User, Host), ' TO ', kovra_account(new_name, Host) ORDER BY Host SEPARATOR ', ')
    INTO renames FROM mysql.user WHERE User = old_name;
  IF renames IS NULL THEN
    SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1396, MESSAGE_TEXT = 'No such account of the program';
  END IF;
  CALL kovra_run(CONCAT('RENAME USER ', renames));
  UPDATE program_accounts SET ID = new_name WHERE ID = old_name;
END//

-- The rights of the privilege bits, on one account.
CREATE OR REPLACE PROCEDURE kovra_grant_bits(IN account VARCHAR(400) CHARACTER SET utf8mb4, IN bits INT UNSIGNED)
  SQL SECURITY DEFINER
BEGIN
  DECLARE t VARCHAR(16);
  DECLARE i INT DEFAULT 0;
  IF bits & 1 THEN CALL kovra_run(CONCAT('GRANT INSERT ON patients TO ', account)); END IF;
  IF bits & 2048 THEN CALL kovra_run(CONCAT('GRANT INSERT ON analysis TO ', account)); END IF;
  IF bits & 2 THEN
    CALL kovra_run(CONCAT('GRANT INSERT ON samples TO ', account));
    CALL kovra_run(CONCAT('GRANT INSERT ON analysis TO ', account));
  END IF;
  IF bits & 4 THEN
    CALL kovra_run(CONCAT('GRANT SELECT (ID, LOCATION, LOCDESCR, SFORM, LOCTYPE, STORDATE), ',
                             'UPDATE (LOCATION, LOCDESCR, SFORM, LOCTYPE, STORDATE) ON samples TO ', account));
  END IF;
  IF bits & 8 THEN CALL kovra_run(CONCAT('GRANT SELECT, UPDATE, INSERT, DELETE ON analysis TO ', account)); END IF;
  IF bits & 16 THEN
    CALL kovra_run(CONCAT('GRANT SELECT (ID, ST_DATE, CUR_STATUS), UPDATE (ST_DATE, CUR_STATUS) ON patients TO ',
                             account));
  END IF;
  IF bits & 32 THEN CALL kovra_run(CONCAT('GRANT SELECT, UPDATE, DELETE, INSERT ON patients TO ', account)); END IF;
  IF bits & 64 THEN
    CALL kovra_run(CONCAT('GRANT SELECT, UPDATE, DELETE, INSERT ON samples TO ', account));
    CALL kovra_run(CONCAT('GRANT SELECT, UPDATE, DELETE, INSERT ON analysis TO ', account));
  END IF;
  IF bits & 128 THEN
    CALL kovra_run(CONCAT('GRANT SELECT (ID, SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS) ',
                             'ON patients TO ', account));
    CALL kovra_run(CONCAT('GRANT SELECT ON samples TO ', account));
    CALL kovra_run(CONCAT('GRANT SELECT ON analysis TO ', account));
  END IF;
  IF bits & 256 THEN
    CALL kovra_run(CONCAT('GRANT SELECT ON users TO ', account));
    CALL kovra_run(CONCAT('GRANT SELECT ON audit_history TO ', account));
  END IF;
  IF bits & 512 THEN
    CALL kovra_run(CONCAT('GRANT SELECT, INSERT, UPDATE, DELETE ON users TO ', account));
    CALL kovra_run(CONCAT('GRANT SELECT ON audit_history TO ', account));
  END IF;
  IF bits & 1024 THEN
    WHILE i < 4 DO
      SET t = ELT(i + 1, 'patients', 'samples', 'analysis', 'users');
      CALL kovra_run(CONCAT('GRANT SELECT, INSERT, UPDATE, DELETE ON ', t, ' TO ', account));
      SET i = i + 1;
    END WHILE;
    CALL kovra_run(CONCAT('GRANT SELECT ON audit_history TO ', account));
  END IF;
  -- Every user reads every row through the read views (names by right).
  SET i = 0;
  WHILE i < 4 DO
    CALL kovra_run(CONCAT('GRANT SELECT ON `', DATABASE(), '_read`.', ELT(i + 1, 'patients', 'samples', 'analysis', 'users'),
                          ' TO ', account));
    SET i = i + 1;
  END WHILE;
  -- Managing users: these procedures, nothing server-wide.
  IF bits & 1536 THEN
    SET i = 0;
    WHILE i < 6 DO
      CALL kovra_run(CONCAT('GRANT EXECUTE ON ', ELT(i + 1, 'PROCEDURE', 'PROCEDURE', 'PROCEDURE', 'PROCEDURE',
                                                          'PROCEDURE', 'FUNCTION'),
                               ' `', DATABASE(), '`.', ELT(i + 1, 'kovra_create_account', 'kovra_set_password',
                                                          'kovra_drop_account', 'kovra_rename_account',
                                                          'kovra_sync_rights', 'kovra_account_present'),
                               ' TO ', account));
      SET i = i + 1;
    END WHILE;
  END IF;
END//

-- Takes every right in this database from one account (its mark stays).
CREATE OR REPLACE PROCEDURE kovra_revoke_all(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin,
                                             IN on_host VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  SQL SECURITY DEFINER
BEGIN
  DECLARE revokes MEDIUMTEXT;
  DECLARE one TEXT;
  -- A right already gone (another revoke took it with it) is no failure.
  DECLARE CONTINUE HANDLER FOR 1141, 1147 BEGIN END;
  SELECT GROUP_CONCAT(s SEPARATOR '\n') INTO revokes FROM (
    -- Column rights first: a table's REVOKE ALL may leave them, and a user
    -- whose bits shrank would keep, say, UPDATE (CUR_STATUS).
    SELECT CONCAT('REVOKE ', REPLACE(Column_priv, ',', CONCAT(' (`', Column_name, '`), ')), ' (`', Column_name,
                  '`) ON `', Db, '`.`', Table_name, '` FROM ', kovra_account(User, Host)) s
      FROM mysql.columns_priv WHERE Db IN (DATABASE(), CONCAT(DATABASE(), '_read')) AND User = name AND Host = on_host
    UNION ALL
    SELECT CONCAT('REVOKE ALL PRIVILEGES ON `', Db, '`.* FROM ', kovra_account(User, Host))
      FROM mysql.db WHERE Db IN (DATABASE(), CONCAT(DATABASE(), '_read')) AND User = name AND Host = on_host
    UNION ALL
    SELECT CONCAT('REVOKE GRANT OPTION ON `', Db, '`.* FROM ', kovra_account(User, Host))
      FROM mysql.db WHERE Db = DATABASE() AND User = name AND Host = on_host AND Grant_priv = 'Y'
    UNION ALL
    SELECT CONCAT('REVOKE ALL PRIVILEGES ON `', Db, '`.`', Table_name, '` FROM ', kovra_account(User, Host))
      FROM mysql.tables_priv WHERE Db IN (DATABASE(), CONCAT(DATABASE(), '_read')) AND User = name AND Host = on_host
    UNION ALL
    SELECT CONCAT('REVOKE GRANT OPTION ON `', Db, '`.`', Table_name, '` FROM ', kovra_account(User, Host))
      FROM mysql.tables_priv WHERE Db = DATABASE() AND User = name AND Host = on_host
                               AND FIND_IN_SET('Grant', Table_priv)
    UNION ALL
    SELECT CONCAT('REVOKE EXECUTE ON ', Routine_type, ' `', Db, '`.`', Routine_name, '` FROM ', kovra_account(User, Host))
      FROM mysql.procs_priv WHERE Db = DATABASE() AND User = name AND Host = on_host) r;
  WHILE revokes IS NOT NULL AND revokes <> '' DO
    SET one = SUBSTRING_INDEX(revokes, '\n', 1);
    SET revokes = IF(LOCATE('\n', revokes) = 0, '', SUBSTRING(revokes, LOCATE('\n', revokes) + 1));
    CALL kovra_run(one);
  END WHILE;
END//

-- Gives the user's accounts exactly the rights of its row's bits (none
-- while it is being deleted), and the connection limit.
CREATE OR REPLACE PROCEDURE kovra_sync_rights(IN name VARCHAR(128) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin)
  SQL SECURITY DEFINER
BEGIN
  DECLARE bits INT UNSIGNED DEFAULT kovra_row_role(name);
  DECLARE i INT DEFAULT 0;
  DECLARE on_host VARCHAR(16);
  DECLARE depth BIGINT DEFAULT @@max_sp_recursion_depth;
  CALL kovra_check_target(name);
  CALL kovra_check_change(name = kovra_caller(), kovra_bits(bits), kovra_bits(bits));
  -- Granting EXECUTE on this very procedure counts as calling it again.
  SET @@max_sp_recursion_depth = GREATEST(depth, 1);
  WHILE i < 2 DO
    SET on_host = ELT(i + 1, '%', 'localhost');
    IF kovra_marked(name, on_host) THEN
      CALL kovra_revoke_all(name, on_host);
      CALL kovra_grant_bits(kovra_account(name, on_host), bits);
      CALL kovra_run(CONCAT('ALTER USER ', kovra_account(name, on_host),
                               ' WITH MAX_USER_CONNECTIONS ', kovra_connection_limit()));
    END IF;
    SET i = i + 1;
  END WHILE;
  SET @@max_sp_recursion_depth = depth;
  REPLACE INTO program_accounts (ID, ROLE) VALUES (name, bits);
END//

DELIMITER ;

CREATE OR REPLACE TRIGGER users_rights_insert BEFORE INSERT ON users FOR EACH ROW
  CALL kovra_check_row(NULL, NULL, NEW.ID, NEW.ROLE);
CREATE OR REPLACE TRIGGER users_rights_update BEFORE UPDATE ON users FOR EACH ROW
  CALL kovra_check_row(OLD.ID, OLD.ROLE, NEW.ID, NEW.ROLE);
CREATE OR REPLACE TRIGGER users_rights_delete BEFORE DELETE ON users FOR EACH ROW
  CALL kovra_check_row(OLD.ID, OLD.ROLE, NULL, NULL);

-- The trail as the program's users read it: no account of the program
-- reads audit_trail itself. Inside this definer view USER() is still the
-- reader, so patients' names and birth dates are left out of the rows for
-- roles without the right to see personal data (editing any patient, or the
-- superuser's).
CREATE OR REPLACE FUNCTION kovra_sees_personal() RETURNS BOOL NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
  RETURN kovra_is_owner() OR IFNULL((SELECT ROLE & 1056 <> 0 FROM program_accounts WHERE ID = kovra_caller()), FALSE);

-- A patient's trail object without the names and the birth date: the
-- triggers write them right after ID and before SEX, and no text value holds
-- an unescaped quote, so the first ', "LNAME": ' and ', "SEX": ' are the
-- keys. Cut as text: the JSON functions would reparse the stored bytes.
CREATE OR REPLACE FUNCTION kovra_without_personal(obj MEDIUMTEXT CHARACTER SET cp1251 COLLATE cp1251_bin)
  RETURNS MEDIUMTEXT CHARACTER SET cp1251 COLLATE cp1251_bin DETERMINISTIC NO SQL
  RETURN IF(LOCATE(', "LNAME": ', obj) = 0 OR LOCATE(', "SEX": ', obj) < LOCATE(', "LNAME": ', obj), NULL,
            CONCAT(LEFT(obj, LOCATE(', "LNAME": ', obj) - 1), SUBSTRING(obj, LOCATE(', "SEX": ', obj))));

CREATE OR REPLACE SQL SECURITY DEFINER VIEW audit_history AS
  SELECT ID, CHANGED_AT, SERVER_USER, CLAIMED_USER, TABLE_NAME, ROW_ID, ACTION,
         IF(TABLE_NAME = 'patients' AND NOT kovra_sees_personal(), kovra_without_personal(OLD_ROW), OLD_ROW) AS OLD_ROW,
         IF(TABLE_NAME = 'patients' AND NOT kovra_sees_personal(), kovra_without_personal(NEW_ROW), NEW_ROW) AS NEW_ROW,
         TRX_ID
    FROM audit_trail;

-- The reads of a logged-in user, on the user's own account: a schema named
-- after this one with "_read", whose definer views are named like the
-- tables and have their columns, so statements stay as they are. They show
-- every row, and a patient's names and birth date only to roles that may
-- see them. Every account of the program may read them; none may write
-- them.
DELIMITER //
CREATE OR REPLACE PROCEDURE kovra_make_read_views() SQL SECURITY DEFINER
BEGIN
  DECLARE here VARCHAR(80) DEFAULT CONCAT('`', DATABASE(), '`');
  DECLARE there VARCHAR(90) DEFAULT CONCAT('`', DATABASE(), '_read`');
  DECLARE personal VARCHAR(120) DEFAULT CONCAT(here, '.kovra_sees_personal()');
  CALL kovra_run(CONCAT('CREATE OR REPLACE SQL SECURITY DEFINER VIEW ', there, '.patients AS SELECT ID, ',
                        'IF(', personal, ', LNAME, '''') AS LNAME, IF(', personal, ', FNAME, '''') AS FNAME, ',
                        'IF(', personal, ', MNAME, '''') AS MNAME, ',
                        'IF(', personal, ', BDATE, CAST(''0000-00-00'' AS DATE)) AS BDATE, ',
                        'SEX, DIAG, DIAG_DESCR, DIAG_DATE, COMMENT, ST_DATE, CUR_STATUS FROM ', here, '.patients'));
  CALL kovra_run(CONCAT('CREATE OR REPLACE SQL SECURITY DEFINER VIEW ', there, '.samples AS SELECT * FROM ',
                        here, '.samples'));
  CALL kovra_run(CONCAT('CREATE OR REPLACE SQL SECURITY DEFINER VIEW ', there, '.analysis AS SELECT * FROM ',
                        here, '.analysis'));
  CALL kovra_run(CONCAT('CREATE OR REPLACE SQL SECURITY DEFINER VIEW ', there, '.users AS SELECT * FROM ',
                        here, '.users'));
  -- The login window's list: the logins and names, nothing else, for the
  -- one account whose password stays on the workstations.
  CALL kovra_run(CONCAT('CREATE OR REPLACE SQL SECURITY DEFINER VIEW `', DATABASE(), '_login`.users AS ',
                        'SELECT ID, LNAME, FNAME, MNAME, '''' AS POSITION, 0 AS ROLE FROM ', here, '.users'));
END//
DELIMITER ;
CALL kovra_make_read_views();
