#pragma once

#include "platform/db/CampoDeclarado.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The statements the data module runs on the back-office connection: each text line by line as the
// system sends it (blanks included), and the result fields that some of them declare, in their
// order.

extern const QStringList TextoQryLoja;
extern const QStringList TextoQryConsCli;
extern const QStringList TextoQryEntidade;
extern const QStringList TextoQryConsStatus;
extern const QStringList TextoQryDescConvenio;
extern const QStringList TextoQryConsLNegra;
extern const QStringList TextoqrVerificaCliInativo;
extern const QStringList TextoQryVerificaSenha;
extern const QStringList TextoQryQuelvanoGST;
extern const QStringList TextoQryInsereLog;

extern const QList<db::CampoDeclarado> CamposQryLoja;
extern const QList<db::CampoDeclarado> CamposQryEntidade;
extern const QList<db::CampoDeclarado> CamposQryVerificaSenha;
extern const QList<db::CampoDeclarado> CamposQryQuelvanoGST;
extern const QList<db::CampoDeclarado> CamposQryLogAplicacao;

// Text of QryAtualizaLimiteCestaWeb for the database type pBD_RTG: an anonymous block on Oracle
// (3), EXECUTE PROCEDURE otherwise.
QString TextoAtualizaLimiteCestaWeb(quint16 pBD_RTG);
// Text of QryLogAplicacao: Oracle compares TRUNC(DTA_LOG); Firebird, which cannot truncate a
// timestamp, compares CAST(DTA_LOG AS DATE).
QStringList TextoLogAplicacao(bool oracle);
