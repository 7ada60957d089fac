-- The first application user: superuser bit (0x400) only; its two server
-- accounts are created by the bootstrap with the rights user management needs.
INSERT IGNORE INTO users (ID, LNAME, FNAME, MNAME, POSITION, ROLE)
  VALUES ('Administrator', 'Администратор', '', '', 'Администратор системы', 1024);
