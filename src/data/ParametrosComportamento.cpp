#include "data/ParametrosComportamento.h"

#include "data/ArquivoIni.h"
#include "platform/Arquivos.h"
#include "platform/PastaEstado.h"

#include <algorithm>
#include <exception>

namespace {

const QString Secao = QStringLiteral("COMPORTAMENTO");

int noIntervalo(int indice, int itens) {
    return std::clamp(indice, ParametrosComportamento::NenhumItem, itens - 1);
}

QString simNao(bool valor) {
    return valor ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

ParametrosComportamento::ParametrosComportamento(QObject* parent) : QObject(parent) {}

// Stores the value and runs the change signal only when it differs, as a control does. A change
// made outside loading makes the key one that saving writes.
template <typename T, typename Sinal>
void ParametrosComportamento::altera(Chave chave, T& campo, const T& valor, Sinal sinal) {
    if (campo == valor) {
        return;
    }
    campo = valor;
    if (!carregando_) {
        conhecidas_.set(chave);
    }
    (this->*sinal)(valor);
}

void ParametrosComportamento::setIniMinimizado(bool v) {
    altera(ChIniMinimizado, IniMinimizado_, v, &ParametrosComportamento::IniMinimizadoAlterado);
}

void ParametrosComportamento::setIniAtivado(bool v) {
    altera(ChIniAtivado, IniAtivado_, v, &ParametrosComportamento::IniAtivadoAlterado);
}

void ParametrosComportamento::setEnvDescConv(bool v) {
    altera(ChEnvDescConv, EnvDescConv_, v, &ParametrosComportamento::EnvDescConvAlterado);
}

void ParametrosComportamento::setVerSenhaPinPad(bool v) {
    altera(ChVerSenhaPinPad, VerSenhaPinPad_, v, &ParametrosComportamento::VerSenhaPinPadAlterado);
}

void ParametrosComportamento::setCodFon(bool v) {
    altera(ChCodFon, CodFon_, v, &ParametrosComportamento::CodFonAlterado);
}

void ParametrosComportamento::setSequenciaVerificacao(int v) {
    altera(ChSequenciaVerificacao, sequenciaVerificacao_, noIntervalo(v, ItensSequenciaVerificacao),
           &ParametrosComportamento::sequenciaVerificacaoAlterado);
}

void ParametrosComportamento::setIntegracaoCheques(int v) {
    altera(ChIntegracaoCheques, integracaoCheques_, noIntervalo(v, ItensIntegracaoCheques),
           &ParametrosComportamento::integracaoChequesAlterado);
}

void ParametrosComportamento::setHoraEnc(const QString& v) {
    altera(ChHoraEnc, HoraEnc_, v, &ParametrosComportamento::HoraEncAlterado);
}

void ParametrosComportamento::setMinutoEnc(const QString& v) {
    altera(ChMinutoEnc, MinutoEnc_, v, &ParametrosComportamento::MinutoEncAlterado);
}

void ParametrosComportamento::setPorLoja(bool v) {
    altera(ChPorLoja, PorLoja_, v, &ParametrosComportamento::PorLojaAlterado);
}

void ParametrosComportamento::setStatusBloqueado(int v) {
    altera(ChStatusBloqueado, StatusBloqueado_, noIntervalo(v, ItensStatusBloqueado),
           &ParametrosComportamento::StatusBloqueadoAlterado);
}

void ParametrosComportamento::setEncerramentoAutomatico(bool v) {
    altera(ChEncerramentoAutomatico, encerramentoAutomatico_, v,
           &ParametrosComportamento::encerramentoAutomaticoAlterado);
}

QString ParametrosComportamento::caminhoIni() const {
    return CaminhoArquivo(pastaIni_.isEmpty() ? PastaEstado() : pastaIni_, QStringLiteral("QUELVANO.ini"));
}

void ParametrosComportamento::leIni() {
    TArquivoIni ini(caminhoIni());
    carregando_ = true;
    // Every step runs whatever the ones before raised: a registry that cannot be connected must not
    // leave the keys after it unloaded, for saving would then write values that were never read.
    std::exception_ptr primeiraFalha;
    const auto passo = [&primeiraFalha](const auto& acao) {
        try {
            acao();
        } catch (...) {
            if (!primeiraFalha) {
                primeiraFalha = std::current_exception();
            }
        }
    };

    bool lido = false;
    bool existe = false;
    passo([&] {
        existe = ini.carrega();
        lido = true;
    });
    if (lido) {
        // The file's values, or the defaults where it has none (or there is no file), are known.
        conhecidas_.set();
    }
    if (existe) {
        // One key at a time: each is read with the value present at that moment as its default,
        // and its change reactions run before the next key is read.
        passo(
            [&] { setIniMinimizado(ini.lerSimNao(Secao, QStringLiteral("IniMinimizado"), IniMinimizado_)); });
        passo([&] { setIniAtivado(ini.lerSimNao(Secao, QStringLiteral("IniAtivado"), IniAtivado_)); });
        passo([&] { setEnvDescConv(ini.lerSimNao(Secao, QStringLiteral("EnvDescConv"), EnvDescConv_)); });
        passo([&] {
            setVerSenhaPinPad(ini.lerSimNao(Secao, QStringLiteral("VerSenhaPinPad"), VerSenhaPinPad_));
        });
        passo([&] { setCodFon(ini.lerSimNao(Secao, QStringLiteral("CodFon"), CodFon_)); });
        passo([&] {
            setSequenciaVerificacao(
                ini.lerInteiro(Secao, QStringLiteral("sequenciaVerificacao"), sequenciaVerificacao_));
        });
        passo([&] {
            setIntegracaoCheques(
                ini.lerInteiro(Secao, QStringLiteral("integracaoCheques"), integracaoCheques_));
        });
        passo([&] { setHoraEnc(ini.lerTexto(Secao, QStringLiteral("HoraEnc"), HoraEnc_)); });
        passo([&] { setMinutoEnc(ini.lerTexto(Secao, QStringLiteral("MinutoEnc"), MinutoEnc_)); });
        passo([&] { setPorLoja(ini.lerSimNao(Secao, QStringLiteral("PorLoja"), PorLoja_)); });
        passo([&] {
            setStatusBloqueado(ini.lerInteiro(Secao, QStringLiteral("StatusBloqueado"), StatusBloqueado_));
        });
        // The closing switch is read with the default off, whatever its present state.
        passo([&] {
            setEncerramentoAutomatico(ini.lerSimNao(Secao, QStringLiteral("encerramentoAutomatico"), false));
        });
    }
    passo([&] { emit carregado(); });
    carregando_ = false;
    if (primeiraFalha) {
        std::rethrow_exception(primeiraFalha);
    }
}

void ParametrosComportamento::gravaIni() const {
    struct Valor {
        Chave chave;
        QString nome;
        QString texto;
    };
    // In the order of saving.
    const Valor valores[] = {
        {ChHoraEnc, QStringLiteral("HoraEnc"), HoraEnc_},
        {ChMinutoEnc, QStringLiteral("MinutoEnc"), MinutoEnc_},
        {ChEncerramentoAutomatico, QStringLiteral("encerramentoAutomatico"), simNao(encerramentoAutomatico_)},
        {ChIniMinimizado, QStringLiteral("IniMinimizado"), simNao(IniMinimizado_)},
        {ChIniAtivado, QStringLiteral("IniAtivado"), simNao(IniAtivado_)},
        {ChEnvDescConv, QStringLiteral("EnvDescConv"), simNao(EnvDescConv_)},
        {ChVerSenhaPinPad, QStringLiteral("VerSenhaPinPad"), simNao(VerSenhaPinPad_)},
        {ChCodFon, QStringLiteral("CodFon"), simNao(CodFon_)},
        {ChSequenciaVerificacao, QStringLiteral("sequenciaVerificacao"),
         QString::number(sequenciaVerificacao_)},
        {ChIntegracaoCheques, QStringLiteral("integracaoCheques"), QString::number(integracaoCheques_)},
        {ChPorLoja, QStringLiteral("PorLoja"), simNao(PorLoja_)},
        {ChStatusBloqueado, QStringLiteral("StatusBloqueado"), QString::number(StatusBloqueado_)},
    };
    if (conhecidas_.none()) {
        // Nothing to save; a file that could not be read is left exactly as it is.
        return;
    }
    TArquivoIni ini(caminhoIni());
    // An existing file that cannot be read is not overwritten: its other keys and sections would
    // be lost.
    ini.carrega();
    for (const Valor& v : valores) {
        if (conhecidas_.test(v.chave)) {
            ini.gravaTexto(Secao, v.nome, v.texto);
        }
    }
    ini.salva();
}
