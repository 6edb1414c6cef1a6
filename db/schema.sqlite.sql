-- Closing transfer voucher database, SQLite flavour.
-- Kept column for column identical to schema.postgres.sql, only the numeric and
-- timestamp types differ. Text columns stay char(n) so both servers accept the
-- same widths (SQLite does not pad or cut, so the programs trim on read).

-- Voucher rows: one side (debit "01" / credit "02") of one line of a voucher.
-- No primary key: rows are addressed by Serial_Zov + Serial_Bun + Serial_CrDr.
CREATE TABLE IF NOT EXISTS Account_Zov_AA (
    Serial        char(100),
    Serial_Zov    char(20),
    Serial_Bun    char(3),
    Serial_CrDr   char(3),
    Month_Char    char(2),
    Year_Char     char(4),
    Date_Day      char(10),
    Table_Kubun   char(5),
    Kubun_Bon     char(5),
    Kubun_Zov     char(2),
    Kubun_Amt     char(2),
    Form_Kubun    varchar(10),
    Giel_Serial   char(30),
    Ac_ZovCode    char(12),
    Ac_ZovName    char(90),
    Ac_Text       char(200),
    Item_Code     char(20),
    Item_Name     char(200),
    Kubun_Code    char(20),
    Kubun_Name    char(200),
    Project_Code  char(20),
    Project_Name  char(200),
    Buser_Code    char(20),
    Buser_Name    char(100),
    Sawon_Code    char(20),
    Sawon_Name    char(100),
    Cr_Amt        REAL,
    Dr_Amt        REAL,
    End_Day       DATETIME
);

-- Two programs may save at the same moment and pick the same next number,
-- the second insert must fail rather than merge into the first voucher.
CREATE UNIQUE INDEX IF NOT EXISTS ux_account_zov_aa_line
    ON Account_Zov_AA (Serial_Zov, Serial_Bun, Serial_CrDr);

-- "Largest voucher number of a date" is asked before every save, with the
-- date right-trimmed as every read of the table compares it.
CREATE INDEX IF NOT EXISTS ix_account_zov_aa_date_serial
    ON Account_Zov_AA ((rtrim(Date_Day)), Serial_Zov);

-- The voucher list matches date || branch against '%...%', which no index can
-- seek. This narrow index seeks on form kind and side and holds the very
-- expression the pattern is tested on, so only the index is read and nothing
-- is joined per entry. A wider, covering index made the planner choose a
-- worse plan.
DROP INDEX IF EXISTS ix_account_zov_aa_list;
CREATE INDEX IF NOT EXISTS ix_account_zov_aa_list_day_bon
    ON Account_Zov_AA (Form_Kubun, Serial_CrDr, (Date_Day || Kubun_Bon));

-- The statements compare trimmed texts, and an index serves such a comparison
-- only when it is built on the very same expression (after "+" became "||").
-- Panel load, its line numbers, the remaining-rows count after a delete and
-- the print select a voucher by its trimmed number.
CREATE INDEX IF NOT EXISTS ix_account_zov_aa_rtrim_zov
    ON Account_Zov_AA ((rtrim(Serial_Zov)));

-- The delete removes a line pair by number and line joined.
CREATE INDEX IF NOT EXISTS ix_account_zov_aa_rtrim_zov_bun
    ON Account_Zov_AA ((rtrim(Serial_Zov) || rtrim(Serial_Bun)));

-- The change rewrites one row by date, number, line and side joined.
CREATE INDEX IF NOT EXISTS ix_account_zov_aa_rtrim_row
    ON Account_Zov_AA ((rtrim(Date_Day) || rtrim(Serial_Zov) || rtrim(Serial_Bun) || rtrim(Serial_CrDr)));

-- Filler rows of the voucher print: a voucher of n rows prints with the rows
-- whose Tot runs from "01" up to 10 - n, so that ten rows show on the page.
CREATE TABLE IF NOT EXISTS Zov_Print (
    Tot char(2)
);

-- Head office and branches, a branch's code is its position in code order.
CREATE TABLE IF NOT EXISTS Kubun_Table (
    Kubun_Code    char(5),
    Kubun_Name    char(50),
    Kubun_JangSo  char(50)
);

-- Chart of accounts. a_kubun || b_kubun || c_kubun is the five-digit account
-- class, only code_kubun 'SSSSS' rows are postable accounts.
CREATE TABLE IF NOT EXISTS test_ac_code (
    ac_code     char(12),
    ac_name     char(90),
    bigo        char(116),
    code_kubun  char(5),
    a_kubun     char(1),
    b_kubun     char(2),
    c_kubun     char(2)
);

-- Clients, with the business registration number in its three parts.
CREATE TABLE IF NOT EXISTS Sale_Table (
    Sale_Code      char(15),
    Sale_Name      char(50),
    Sale_Serial01  char(3),
    Sale_Serial02  char(2),
    Sale_Serial03  char(5)
);

-- Bank accounts, they share the client column of a voucher row.
CREATE TABLE IF NOT EXISTS Bank_Table (
    Bank_Code    char(15),
    Bank_Name    char(50),
    Bank_Serial  char(50)
);

CREATE TABLE IF NOT EXISTS Sawon_Table (
    Sawon_Code     char(15),
    Sawon_Name     char(30),
    Sawon_Kubun    char(10),
    Sawon_Jumin01  char(6),
    Sawon_Jumin02  char(7),
    Sawon_Text     char(100)
);

CREATE TABLE IF NOT EXISTS Buser_Table (
    Buser_Code  char(15),
    Buser_Name  char(50),
    Buser_Text  char(100)
);

CREATE TABLE IF NOT EXISTS Project_Table (
    Project_Code  char(15),
    Project_Name  char(50),
    Project_Text  char(100)
);

CREATE TABLE IF NOT EXISTS Item_Table (
    Item_Code  char(15),
    Item_Name  char(50),
    Item_Text  char(100)
);

-- The print needs exactly these ten rows, guarded so a second load adds none.
INSERT INTO Zov_Print (Tot) SELECT '01' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '01');
INSERT INTO Zov_Print (Tot) SELECT '02' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '02');
INSERT INTO Zov_Print (Tot) SELECT '03' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '03');
INSERT INTO Zov_Print (Tot) SELECT '04' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '04');
INSERT INTO Zov_Print (Tot) SELECT '05' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '05');
INSERT INTO Zov_Print (Tot) SELECT '06' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '06');
INSERT INTO Zov_Print (Tot) SELECT '07' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '07');
INSERT INTO Zov_Print (Tot) SELECT '08' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '08');
INSERT INTO Zov_Print (Tot) SELECT '09' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '09');
INSERT INTO Zov_Print (Tot) SELECT '10' WHERE NOT EXISTS (SELECT 1 FROM Zov_Print WHERE Tot = '10');
