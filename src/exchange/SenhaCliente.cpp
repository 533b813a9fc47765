#include "exchange/SenhaCliente.h"

#include "data/UUtilidades.h"
#include "exchange/CodigoCliente.h"
#include "exchange/LeituraPedido.h"
#include "platform/db/Consulta.h"
#include "platform/db/FechaAoSair.h"
#include "util/Erro.h"
#include "util/Leitura.h"
#include "util/ValidaDocumento.h"
#include "util/xProcs.h"

#include <array>
#include <limits>

namespace {

const QString LetrasPadrao = QStringLiteral("C8GDA2Q10RFN7E65G0HXK4VSLQ3WEKX0UYIATMO5");
constexpr int TamanhoLetras = 40;
constexpr int MaximoDigitos = 11;

// The grid `Algoritmo`: row 0 holds characters 1-12 of the alphabet; row r (1-11) the ten
// characters from position 3r-2. Columns 10 and 11 of rows 1-11 stay empty.
using Grade = std::array<std::array<QString, 12>, 12>;

Grade montaAlgoritmo(const QString& Letras) {
    Grade g{};
    for (int j = 0; j <= 11; ++j) {
        g[0][static_cast<std::size_t>(j)] = strCopy(Letras, j + 1, 1);
    }
    for (int r = 1; r <= 11; ++r) {
        for (int j = 0; j <= 9; ++j) {
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] = strCopy(Letras, 3 * r - 2 + j, 1);
        }
    }
    return g;
}

bool soDigitos(const QString& texto) {
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Whether the identifier is worth a second count with "%" in front: long numbers always, short
// ones only when they form a valid CNPJ or CPF once padded. An identifier that reads as 0 names
// nobody, so it never gets one: "%0" would accept the password of any customer whose NUM_CGC ends
// in 0.
bool tentaPadrao(std::int64_t idnum) {
    if (idnum <= 0) {
        return false;
    }
    const QString n = QString::number(idnum);
    if (n.size() > 6) {
        return true;
    }
    return ValidaCGC(strPadZeroL(n, 14)) || ValidaCPF(strPadZeroL(n, 11));
}

} // namespace

QString LetrasPinPad() {
    return LetrasPinPad([](const QString& nome) { return ObterVariavelDeSistema(nome); });
}

namespace {

QString textoDasLetras(const std::function<QString(const QString&)>& variavel) {
    return variavel ? variavel(QStringLiteral("QUELVANO_PINPAD_ALPHABET")) : QString();
}

} // namespace

QString LetrasPinPad(const std::function<QString(const QString&)>& variavel) {
    const QString valor = textoDasLetras(variavel);
    return valor.size() == TamanhoLetras ? valor : LetrasPadrao;
}

bool letrasPinPadIlegiveis(const std::function<QString(const QString&)>& variavel) {
    const QString valor = textoDasLetras(variavel);
    return !valor.isEmpty() && valor.size() != TamanhoLetras;
}

QString DecriptaSenhaCliente(const QString& Senha, const QString& Letras) {
    const Grade Algoritmo = montaAlgoritmo(Letras);

    QString Caracter = strCopy(Senha, 1, 1);
    int Tamanho = 0;
    for (int j = 0; j <= 11; ++j) {
        if (Algoritmo[0][static_cast<std::size_t>(j)] == Caracter) {
            Tamanho = j;
        }
    }

    const QString digitos = strCopy(Senha, 2, Tamanho);
    QString Resultado;
    for (int r = 1; r <= Tamanho; ++r) {
        Caracter = strCopy(digitos, r, 1);
        for (int j = 0; j <= 9; ++j) {
            if (Algoritmo[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] == Caracter) {
                Resultado += QChar(u'0' + j);
            }
        }
    }
    return Resultado;
}

QString DecriptaSenhaCliente(const QString& Senha) {
    return DecriptaSenhaCliente(Senha, LetrasPinPad());
}

QString EncriptaSenhaCliente(const QString& digitos, const QString& Letras) {
    if (digitos.size() > MaximoDigitos || !soDigitos(digitos)) {
        throw EConversao(QStringLiteral("A senha do PinPad deve ter de 0 a 11 dígitos decimais"));
    }
    const auto n = static_cast<int>(digitos.size());
    QString obscura = strCopy(Letras, n + 1, 1);
    for (int r = 1; r <= n; ++r) {
        const int d = digitos.at(r - 1).unicode() - u'0';
        obscura += strCopy(Letras, 3 * r - 2 + d, 1);
    }
    // A short alphabet or one with a character repeated in a row cannot carry every password.
    if (DecriptaSenhaCliente(obscura, Letras) != digitos) {
        throw EConversao(QStringLiteral("O alfabeto do PinPad não representa esta senha sem ambiguidade"));
    }
    return obscura;
}

QString EncriptaSenhaCliente(const QString& digitos) {
    return EncriptaSenhaCliente(digitos, LetrasPinPad());
}

TSenhaCliente::TSenhaCliente(db::Consulta& QryVerificaSenha, QString Letras)
    : qry_(QryVerificaSenha), letras_(std::move(Letras)) {}

QString TSenhaCliente::IdentificadorSenha(const QString& linha) {
    // Unlike the consultation, the field is trimmed first: an identifier aligned to the left reads.
    return normalizaIdentificador(trimControle(strCopy(linha, 14, 19)));
}

std::int64_t TSenhaCliente::contaClientes(const QString& padrao, std::int64_t idnum, const QString& Senha) {
    qry_.fecha();
    qry_.setParametro(QStringLiteral("STR_CGC_CPF_COD"), padrao);
    qry_.setParametro(QStringLiteral("INT_CGC_CPF_COD"), CodigoClienteDoIdentificador(idnum));
    qry_.setParametro(QStringLiteral("DES_SENHA"), Senha);
    qry_.abre();
    return qry_.campoInteiro(QStringLiteral("REG"));
}

void TSenhaCliente::ProcessaSenhaClienteRecebidaPDV(const QString& linha, QString& seq, QString& CNPJCPFCli,
                                                    QString& Senha, std::int32_t& CLoja,
                                                    bool& FlgConfirmSenha, std::int16_t& CodRetorno) {
    FlgConfirmSenha = false;
    CodRetorno = 0;
    seq = strCopy(linha, 2, 6);
    CNPJCPFCli = IdentificadorSenha(linha);
    Senha = DecriptaSenhaCliente(strCopy(linha, 39, 12), letras_);
    // Column 32 is both the identifier's last and the store code's first character.
    CLoja = inteiroOuZero32(strCopy(linha, 32, 4));

    // The statement is closed on every way out, a failure included.
    db::FechaAoSair fecha(qry_);

    const std::int64_t idnum = inteiroOuZero64(CNPJCPFCli);
    std::int64_t REG = contaClientes(CNPJCPFCli, idnum, Senha);
    if (REG == 0 && tentaPadrao(idnum)) {
        // A stored NUM_CGC ending in the same digits, whatever its leading zeros.
        REG = contaClientes(QStringLiteral("%") + QString::number(idnum), idnum, Senha);
    }
    CodRetorno = static_cast<std::int16_t>(REG > 0 ? 0 : 1);
    qry_.fecha();
    FlgConfirmSenha = true;
}

void TSenhaCliente::ProcessaSenhaClienteRetornoPDV(const QString& /*linha*/, const QString& seq,
                                                   const QString& /*CNPJCPFCli*/, const QString& /*Senha*/,
                                                   QString& Mensagem, QString& MensagStatus, QString& NomeCli,
                                                   QString& StatusPDV, std::int32_t /*CLoja*/,
                                                   bool /*FlgConfirmSenha*/, std::int16_t CodRetorno) {
    const QString codigo = intZero(CodRetorno, 4);
    Mensagem = QStringLiteral("Z") + strPadZeroL(seq, 6) + QStringLiteral("01") + codigo + codigo;
    MensagStatus = CodRetorno == 0 ? QStringLiteral("SENHA CORRETA") : QStringLiteral("SENHA INVÁLIDA");
    NomeCli = QStringLiteral("VERIFICAÇÃO DE SENHA");
    StatusPDV = CodRetorno == 0 ? QStringLiteral("NC") : QStringLiteral("51");
}
