/*
 * Back-office ("Gestão") tables and the procedure STP_ATUAL_CONVWEB, as far as Quelvano reads and
 * writes them. Firebird 3, dialect 3. Run by create-database.sh on a freshly created database.
 *
 * Conventions:
 * - money is NUMERIC(15,2) (exact, read as fixed point by the data layer);
 * - flags are CHAR(1) holding 'S' or 'N';
 * - tax identifiers (CPF 11 digits, CNPJ 14 digits) are text of up to 19 characters, so that a
 *   number stored with separators or extra leading zeros still fits;
 * - status codes are integers; the text sent to the terminal is STATUS_PDV.
 */

SET SQL DIALECT 3;
SET AUTODDL ON;

/* ---------------------------------------------------------------------------------------------
 * Reference data
 * ------------------------------------------------------------------------------------------- */

CREATE TABLE TAB_CIDADE (
    COD_CIDADE  INTEGER      NOT NULL,
    DES_CIDADE  VARCHAR(50)  NOT NULL,
    DES_SIGLA   CHAR(2),
    CONSTRAINT PK_TAB_CIDADE PRIMARY KEY (COD_CIDADE)
);

/* POS statuses of a customer. TIPO_CONDICAO is the condition type the terminal reply uses
 * (0 free, 1 warning, 2 blocking, 33 not registered); NEGATIVAR marks statuses that report the
 * customer to the credit bureaus (kept for the back-office, not read by Quelvano). */
CREATE TABLE TAB_CLIENTE_STATUS_PDV (
    COD_STATUS_PDV  INTEGER      NOT NULL,
    DES_STATUS_PDV  VARCHAR(50)  NOT NULL,
    STATUS_PDV      VARCHAR(10)  NOT NULL,
    TIPO_CONDICAO   SMALLINT     DEFAULT 0 NOT NULL,
    NEGATIVAR       CHAR(1)      DEFAULT 'N' NOT NULL,
    CONSTRAINT PK_TAB_CLIENTE_STATUS_PDV PRIMARY KEY (COD_STATUS_PDV),
    CONSTRAINT CK_STATUS_NEGATIVAR CHECK (NEGATIVAR IN ('S', 'N'))
);

/* ---------------------------------------------------------------------------------------------
 * Stores and their parameters
 * ------------------------------------------------------------------------------------------- */

/* MOD_ONLINE 'S': the store works with the on-line module and may receive replies. */
CREATE TABLE TAB_LOJA (
    COD_LOJA      INTEGER      NOT NULL,
    DES_LOJA      VARCHAR(50)  NOT NULL,
    NUM_CGC       VARCHAR(19),
    COD_CIDADE    INTEGER,
    DES_SIGLA     CHAR(2),
    MOD_ONLINE    CHAR(1)      DEFAULT 'N' NOT NULL,
    NUM_PDV       SMALLINT     DEFAULT 0,
    TIPO_LOJA     SMALLINT     DEFAULT 1,
    NUM_VER_BD_R  VARCHAR(25),
    CONSTRAINT PK_TAB_LOJA PRIMARY KEY (COD_LOJA),
    CONSTRAINT FK_LOJA_CIDADE FOREIGN KEY (COD_CIDADE) REFERENCES TAB_CIDADE (COD_CIDADE),
    CONSTRAINT CK_LOJA_MOD_ONLINE CHECK (MOD_ONLINE IN ('S', 'N'))
);

CREATE TABLE TAB_PARAMETRO_LOJA (
    COD_LOJA          INTEGER   NOT NULL,
    NUM_DIA_VM        SMALLINT  DEFAULT 0,
    TIPO_REDE_ONLINE  SMALLINT  DEFAULT 0,
    CONSTRAINT PK_TAB_PARAMETRO_LOJA PRIMARY KEY (COD_LOJA),
    CONSTRAINT FK_PARLOJA_LOJA FOREIGN KEY (COD_LOJA) REFERENCES TAB_LOJA (COD_LOJA)
);

/* Company-wide parameters: a single row. The store list joins it to every store without a
 * condition, so a second row would double every store. */
CREATE TABLE TAB_PARAMETRO_EMPRESA (
    COD_EMPRESA            SMALLINT      DEFAULT 1 NOT NULL,
    QTD_DIA_VENCIDO_JUROS  SMALLINT      DEFAULT 0,
    VAL_TAXA_JUROS         NUMERIC(9,4)  DEFAULT 0,
    CONSTRAINT PK_TAB_PARAMETRO_EMPRESA PRIMARY KEY (COD_EMPRESA),
    CONSTRAINT CK_PAREMP_UMA_LINHA CHECK (COD_EMPRESA = 1)
);

/* ---------------------------------------------------------------------------------------------
 * Tenders ("finalizadoras") and payment conditions
 * ------------------------------------------------------------------------------------------- */

CREATE TABLE TAB_CONDICAO (
    COD_CONDICAO   INTEGER      NOT NULL,
    DES_DEFINICAO  VARCHAR(10)  NOT NULL,
    CONSTRAINT PK_TAB_CONDICAO PRIMARY KEY (COD_CONDICAO)
);

/* NUM_TIPO: 3 and 4 agreement tenders, 9 web-agreement tender, anything else a credit tender. */
CREATE TABLE TAB_ENTIDADE (
    COD_ENTIDADE      INTEGER        NOT NULL,
    DES_ENTIDADE      VARCHAR(50)    NOT NULL,
    FLG_PGTO_BCO      CHAR(1)        DEFAULT 'N' NOT NULL,
    FLG_FINANC_LIQ    CHAR(1)        DEFAULT 'N' NOT NULL,
    NUM_TIPO          SMALLINT       DEFAULT 0 NOT NULL,
    COD_CATEGORIA     INTEGER,
    COD_SUBCATEGORIA  INTEGER,
    VAL_DESCONTO      NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    FLG_CALC_VENCTO   CHAR(1)        DEFAULT 'N',
    FLG_QUIT_AUT      CHAR(1)        DEFAULT 'N',
    CONSTRAINT PK_TAB_ENTIDADE PRIMARY KEY (COD_ENTIDADE)
);

/* A tender as configured in one store: DES_TECLA is the key the terminal sends (characters 2-3
 * of its tender field), unique within a store. */
CREATE TABLE TAB_ENTIDADE_LOJA (
    COD_ENTIDADE   INTEGER      NOT NULL,
    COD_LOJA       INTEGER      NOT NULL,
    DES_TECLA      VARCHAR(10)  NOT NULL,
    COD_CONDICAO   INTEGER      NOT NULL,
    NUM_CONDICAO   SMALLINT     DEFAULT 1 NOT NULL,
    FLG_SINTETICO  CHAR(1)      DEFAULT 'N' NOT NULL,
    COD_BANCO      INTEGER,
    DES_CC         VARCHAR(10),
    CONSTRAINT PK_TAB_ENTIDADE_LOJA PRIMARY KEY (COD_ENTIDADE, COD_LOJA),
    CONSTRAINT UK_ENTIDADE_LOJA_TECLA UNIQUE (COD_LOJA, DES_TECLA),
    CONSTRAINT FK_ENTLOJA_ENTIDADE FOREIGN KEY (COD_ENTIDADE) REFERENCES TAB_ENTIDADE (COD_ENTIDADE),
    CONSTRAINT FK_ENTLOJA_LOJA FOREIGN KEY (COD_LOJA) REFERENCES TAB_LOJA (COD_LOJA),
    CONSTRAINT FK_ENTLOJA_CONDICAO FOREIGN KEY (COD_CONDICAO) REFERENCES TAB_CONDICAO (COD_CONDICAO)
);

/* ---------------------------------------------------------------------------------------------
 * Customers
 * ------------------------------------------------------------------------------------------- */

/* Customers, and the agreements ("convênios") themselves, which are customers too (usually
 * companies, FLG_EMPRESA 'S'). COD_CONVENIO names the agreement row of a member; 0 is none, so it
 * carries no foreign key. Three accounts per customer: credit (VAL_LIMITE_CREDITO, VAL_DEBITO,
 * VAL_CREDITO), agreement (VAL_LIMITE_CONV, VAL_DEB_CONV, VAL_CRED_CONV) and web agreement, whose
 * balance VAL_SALDO_CONV_WEB is kept up to date by STP_ATUAL_CONVWEB from VAL_LIMITE_WEB and
 * VAL_DEB_CONV_WEB. FLG_ENVIA_CODIGO 'S': the customer may be found by COD_CLIENTE. DES_SENHA is the
 * PIN-pad password as a string of digits. */
CREATE TABLE TAB_CLIENTE (
    COD_CLIENTE          INTEGER        NOT NULL,
    DES_CLIENTE          VARCHAR(50)    NOT NULL,
    NUM_CGC              VARCHAR(19),
    FLG_EMPRESA          CHAR(1)        DEFAULT 'N' NOT NULL,
    COD_CONVENIO         INTEGER        DEFAULT 0 NOT NULL,
    VAL_LIMITE_CREDITO   NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_CREDITO          NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_DEBITO           NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_LIMITE_CONV      NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_CRED_CONV        NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_DEB_CONV         NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_LIMITE_WEB       NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_DEB_CONV_WEB     NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    VAL_SALDO_CONV_WEB   NUMERIC(15,2)  DEFAULT 0 NOT NULL,
    NUM_FONE             VARCHAR(20),
    DES_ENDERECO         VARCHAR(60),
    NUM_ENDERECO         VARCHAR(10),
    DES_BAIRRO           VARCHAR(40),
    COD_CIDADE           INTEGER,
    DES_SIGLA            CHAR(2),
    NUM_CEP              VARCHAR(9),
    DTA_NASCIMENTO       DATE,
    COD_STATUS_PDV       INTEGER,
    COD_STATUS_PDV_CONV  INTEGER,
    DES_EMPRESA_TRAB     VARCHAR(50),
    FLG_FIDELIDADE       CHAR(1)        DEFAULT 'N' NOT NULL,
    FLG_ENVIA_CODIGO     CHAR(1)        DEFAULT 'N' NOT NULL,
    DES_SENHA            VARCHAR(20),
    CONSTRAINT PK_TAB_CLIENTE PRIMARY KEY (COD_CLIENTE),
    CONSTRAINT FK_CLIENTE_CIDADE FOREIGN KEY (COD_CIDADE) REFERENCES TAB_CIDADE (COD_CIDADE),
    CONSTRAINT FK_CLIENTE_STATUS FOREIGN KEY (COD_STATUS_PDV)
        REFERENCES TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV),
    CONSTRAINT FK_CLIENTE_STATUS_CONV FOREIGN KEY (COD_STATUS_PDV_CONV)
        REFERENCES TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV)
);

CREATE INDEX IX_CLIENTE_NUM_CGC ON TAB_CLIENTE (NUM_CGC);

/* People a customer authorises to buy on the account, found by their own CPF. */
CREATE TABLE TAB_CLIENTE_AUTORIZ (
    COD_CLIENTE     INTEGER      NOT NULL,
    NUM_CGC_CPF     VARCHAR(19)  NOT NULL,
    DES_AUTORIZADO  VARCHAR(50),
    CONSTRAINT PK_TAB_CLIENTE_AUTORIZ PRIMARY KEY (COD_CLIENTE, NUM_CGC_CPF),
    CONSTRAINT FK_AUTORIZ_CLIENTE FOREIGN KEY (COD_CLIENTE) REFERENCES TAB_CLIENTE (COD_CLIENTE)
);

CREATE INDEX IX_AUTORIZ_NUM_CGC_CPF ON TAB_CLIENTE_AUTORIZ (NUM_CGC_CPF);

/* The stores a customer buys in; INATIVO 'S' marks a relation switched off ("inativo no mix"). */
CREATE TABLE TAB_LOJA_CLIENTE (
    COD_LOJA     INTEGER  NOT NULL,
    COD_CLIENTE  INTEGER  NOT NULL,
    INATIVO      CHAR(1)  DEFAULT 'N' NOT NULL,
    CONSTRAINT PK_TAB_LOJA_CLIENTE PRIMARY KEY (COD_LOJA, COD_CLIENTE),
    CONSTRAINT FK_LOJACLI_LOJA FOREIGN KEY (COD_LOJA) REFERENCES TAB_LOJA (COD_LOJA),
    CONSTRAINT FK_LOJACLI_CLIENTE FOREIGN KEY (COD_CLIENTE) REFERENCES TAB_CLIENTE (COD_CLIENTE),
    CONSTRAINT CK_LOJACLI_INATIVO CHECK (INATIVO IN ('S', 'N'))
);

/* Blacklist: tax identifiers refused whether or not they are customers. */
CREATE TABLE TAB_LISTA_NEGRA (
    NUM_CPF_CGC      VARCHAR(19)  NOT NULL,
    DES_LISTA_NEGRA  VARCHAR(50)  NOT NULL,
    COD_STATUS_PDV   INTEGER      NOT NULL,
    CONSTRAINT PK_TAB_LISTA_NEGRA PRIMARY KEY (NUM_CPF_CGC),
    CONSTRAINT FK_LNEGRA_STATUS FOREIGN KEY (COD_STATUS_PDV)
        REFERENCES TAB_CLIENTE_STATUS_PDV (COD_STATUS_PDV)
);

/* ---------------------------------------------------------------------------------------------
 * Written by Quelvano
 * ------------------------------------------------------------------------------------------- */

/* Consultation register: one row per answered request file. NUM_REGISTRO is not part of the
 * insert; it only gives the rows a key. */
CREATE TABLE TAB_QUELVANO (
    NUM_REGISTRO    BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL,
    COD_LOJA        INTEGER        NOT NULL,
    NUM_PDV         SMALLINT,
    DTA_CONSULTA    TIMESTAMP,
    NUM_CGC_CPF     VARCHAR(19),
    DES_CLIENTE     VARCHAR(50),
    STATUS          VARCHAR(13)    NOT NULL,
    CHEQSAT         VARCHAR(13)    NOT NULL,
    MENSAGEM        VARCHAR(50),
    FINALIZADORA    VARCHAR(13)    NOT NULL,
    VAL_LIMITE      NUMERIC(15,2)  NOT NULL,
    VAL_VENDA       NUMERIC(15,2)  NOT NULL,
    VAL_SALDO_ANT   NUMERIC(15,2)  NOT NULL,
    VAL_SALDO_POST  NUMERIC(15,2)  NOT NULL,
    OPERADOR_CX     VARCHAR(35),
    FISCAL_CX       VARCHAR(35),
    CONSTRAINT PK_TAB_QUELVANO PRIMARY KEY (NUM_REGISTRO)
);

CREATE DESCENDING INDEX IX_QUELVANO_DTA_CONSULTA ON TAB_QUELVANO (DTA_CONSULTA);

/* Application log: start-up, failed start-up and closing of each installation, told apart by
 * the two exchange folders. The log view selects one day; on Firebird it compares
 * CAST(DTA_LOG AS DATE), which the expression index below serves. DES_LOG is wide because a
 * failed start-up stores the whole failure message. */
CREATE TABLE TAB_LOG_ONLINE_QUELVANO (
    NUM_REGISTRO    INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL,
    DTA_LOG         TIMESTAMP      NOT NULL,
    COD_LOJA        INTEGER        DEFAULT 0,
    DES_LOG         VARCHAR(4000),
    NUM_TIPO_LOG    INTEGER        DEFAULT 0,
    CAMINHO_MANDA   VARCHAR(255),
    CAMINHO_RECEBE  VARCHAR(255),
    CONSTRAINT PK_TAB_LOG_ONLINE_QUELVANO PRIMARY KEY (NUM_REGISTRO)
);

CREATE INDEX IX_LOG_ONLINE_DIA ON TAB_LOG_ONLINE_QUELVANO COMPUTED BY (CAST(DTA_LOG AS DATE));

/* ---------------------------------------------------------------------------------------------
 * STP_ATUAL_CONVWEB: brings a customer's web-agreement balance up to date before the
 * consultation reads it again: the web limit less the web debit. A customer code that names
 * nobody changes nothing and is no error.
 * ------------------------------------------------------------------------------------------- */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE STP_ATUAL_CONVWEB (PAR_COD_CLI INTEGER)
AS
BEGIN
    UPDATE TAB_CLIENTE
       SET VAL_SALDO_CONV_WEB = VAL_LIMITE_WEB - VAL_DEB_CONV_WEB
     WHERE COD_CLIENTE = :PAR_COD_CLI;
END^

SET TERM ; ^

COMMIT;
