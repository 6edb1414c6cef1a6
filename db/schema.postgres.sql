-- Closing transfer voucher database, PostgreSQL 15 flavour.
-- Kept column for column identical to schema.sqlite.sql, only the numeric and
-- timestamp types differ. Text columns stay char(n) so both servers accept the
-- same widths (PostgreSQL pads char(n) with blanks, so the programs trim on read).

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
    Cr_Amt        float8,
    Dr_Amt        float8,
    End_Day       timestamp
);

-- Two programs may save at the same moment and pick the same next number,
-- the second insert must fail rather than merge into the first voucher.
CREATE UNIQUE INDEX IF NOT EXISTS ux_account_zov_aa_line
    ON Account_Zov_AA (Serial_Zov, Serial_Bun, Serial_CrDr);

-- "Largest voucher number of a date" is asked before every save, with the
-- date right-trimmed as every read of the table compares it.
CREATE INDEX IF NOT EXISTS ix_account_zov_aa_date_serial
    ON Account_Zov_AA ((rtrim(Date_Day)), Serial_Zov);

-- The voucher list matches date || branch against '%...%'; a trigram index
-- answers such a pattern. pg_trgm ships with postgresql-contrib and is a
-- trusted extension, so the database owner may create it. The programs send
-- every LIKE as ILIKE under the "C" collation, and an index serves it only
-- when it is built under the same collation.
CREATE EXTENSION IF NOT EXISTS pg_trgm;

CREATE INDEX IF NOT EXISTS ix_account_zov_aa_list_trgm
    ON Account_Zov_AA USING gin ((Date_Day || Kubun_Bon) COLLATE "C" gin_trgm_ops);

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

-- The lookup dialogs search each code table by part of a name, on exactly
-- the expressions their statements compare (a lone char column is compared
-- as text), under the "C" collation as above. A search of fewer than three
-- characters gives no trigram and reads the whole table (see db/Dialect.h for
-- how it reads it cheaply). The code tables change seldom and a row at a
-- time, so a new name goes straight into the index (fastupdate off) instead
-- of a pending list that every search would read until the next vacuum.
CREATE INDEX IF NOT EXISTS ix_test_ac_code_name_trgm
    ON test_ac_code USING gin ((ac_name::text) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS ix_sale_table_name_trgm
    ON Sale_Table USING gin ((rtrim(Sale_Name)) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS ix_bank_table_name_trgm
    ON Bank_Table USING gin ((rtrim(Bank_Name)) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS ix_sawon_table_name_trgm
    ON Sawon_Table USING gin ((Sawon_Name::text) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS ix_buser_table_name_trgm
    ON Buser_Table USING gin ((rtrim(Buser_Name)) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS ix_project_table_name_trgm
    ON Project_Table USING gin ((rtrim(Project_Name)) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);
CREATE INDEX IF NOT EXISTS ix_item_table_name_trgm
    ON Item_Table USING gin ((rtrim(Item_Name)) COLLATE "C" gin_trgm_ops) WITH (fastupdate = off);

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
