/*
 * Reads the installation file through the packet and spreads its columns over the general
 * parameters and the connection values. Every column passes through one local function that undoes
 * the obscuring. The database type is read first, because it decides how host and database become
 * LocalGestao.
 */
#include "data/LeituraSCONF.h"

#include "data/UCrypto.h"
#include "util/Cp1252.h"
#include "util/Currency.h"
#include "util/Erro.h"
#include "util/Leitura.h"
#include "util/xProcs.h"

namespace {

// Changes A to Z alone; accented letters stay as they are.
QString minusculasAscii(QString texto) {
    for (QChar& c : texto) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(static_cast<char16_t>(c.unicode() + (u'a' - u'A')));
        }
    }
    return texto;
}

} // namespace

// Opening the packet fails when a declared column is missing from the metadata, so leaving 59 out
// lets a file without it open.
QList<PacoteDadosXML::Coluna> colunasSCONF() {
    // CAMPO_01 to CAMPO_80 except 59, 8-bit text of width 255.
    QList<PacoteDadosXML::Coluna> colunas;
    for (int i = 1; i <= 80; ++i) {
        if (i != 59) {
            colunas.append({QStringLiteral("CAMPO_%1").arg(i, 2, 10, QChar(u'0')), 255});
        }
    }
    return colunas;
}

void leSCONF(PacoteDadosXML& cdsSCONF, const AmbienteSistema& ambiente, ParametrosSCONF& parametros,
             TDadosConexao& dadosConexao) {
    const QString arquivo = GetSCONFFileName(ambiente);
    cdsSCONF.fecha();
    cdsSCONF.abre(arquivo);
    const quint16 chave = ChaveSCONF(ambiente.variavel);
    // Each value is de-obscured as the 8-bit text the suite stored, then read as Windows-1252.
    const auto campo = [&](const char* nome) {
        // Latin-1 maps each byte to the character of the same number and back, so the bytes reach
        // Decrypt unaltered; the code page is applied last.
        const QByteArray obscuro = cdsSCONF.valor(QLatin1String(nome));
        return deCp1252(Decrypt(QString::fromLatin1(obscuro), chave).toLatin1());
    };

    parametros.CrPadrao = leNumero(campo("CAMPO_20")).value_or(Currency::fromUnits(300));
    parametros.CodStPdv = inteiroOuPadrao(campo("CAMPO_21"), 1);
    parametros.BD_Cheq = trimControle(campo("CAMPO_15"));
    parametros.Mensagem_CheqSat = campo("CAMPO_26");
    parametros.Mensagem_Padrao = campo("CAMPO_25");
    dadosConexao.Tipo = inteiroValido(campo("CAMPO_03"));
    parametros.BD_RTG = static_cast<quint16>(inteiroOuPadrao(campo("CAMPO_03"), 0));
    parametros.PathManda = campo("CAMPO_23");
    parametros.PathRecebe = campo("CAMPO_24");
    const int intervalo = inteiroOuPadrao(campo("CAMPO_29"), 0);
    // Zero, a negative number or the default leaves IntervaloTimer as it was.
    if (intervalo > 0) {
        parametros.IntervaloTimer = intervalo;
    }

    const QString servidor = campo("CAMPO_01");
    const QString banco = campo("CAMPO_05");
    if (dadosConexao.Tipo == 0) {
        dadosConexao.Servidor = servidor;
        // Host "LOCALHOST" with "/d/g.fdb" gives "/d/g.fdb"; host "srv" gives "srv:/d/g.fdb".
        dadosConexao.LocalGestao =
            minusculasAscii(servidor) == u"localhost" ? banco : servidor + u':' + banco;
        dadosConexao.DriverName = QStringLiteral("fB");
    } else if (dadosConexao.Tipo == 3) {
        dadosConexao.Servidor = servidor;
        dadosConexao.LocalGestao = banco;
        dadosConexao.DriverName = QStringLiteral("Ora");
    } else {
        // Raised before the library, user and password are assigned, so those keep their earlier
        // values.
        throw EQuelvano(QStringLiteral("Tipo BD não suportado!"));
    }
    dadosConexao.LibraryName = campo("CAMPO_06");
    dadosConexao.VendorLib = campo("CAMPO_07");
    dadosConexao.Usuario = campo("CAMPO_08");
    dadosConexao.Senha = campo("CAMPO_09");

    cdsSCONF.fecha();
}
