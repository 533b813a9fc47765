#include "data/ParametrosComportamento.h"

#include "data/ArquivoIni.h"
#include "platform/Arquivos.h"
#include "platform/PastaEstado.h"
#include "util/Erro.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const QString Secao = QStringLiteral("COMPORTAMENTO");

int noIntervalo(int indice, int itens) {
    return std::clamp(indice, ParametrosComportamento::NenhumItem, itens - 1);
}

// Stores the value and runs the change signal only when it differs, as a control does.
template <typename T, typename Sinal>
void altera(ParametrosComportamento* obj, T& campo, const T& valor, Sinal sinal) {
    if (campo == valor) {
        return;
    }
    campo = valor;
    (obj->*sinal)(valor);
}

} // namespace

ParametrosComportamento::ParametrosComportamento(QObject* parent) : QObject(parent) {}

void ParametrosComportamento::setIniMinimizado(bool v) {
    altera(this, IniMinimizado_, v, &ParametrosComportamento::IniMinimizadoAlterado);
}

void ParametrosComportamento::setIniAtivado(bool v) {
    altera(this, IniAtivado_, v, &ParametrosComportamento::IniAtivadoAlterado);
}

void ParametrosComportamento::setEnvDescConv(bool v) {
    altera(this, EnvDescConv_, v, &ParametrosComportamento::EnvDescConvAlterado);
}

void ParametrosComportamento::setVerSenhaPinPad(bool v) {
    altera(this, VerSenhaPinPad_, v, &ParametrosComportamento::VerSenhaPinPadAlterado);
}

void ParametrosComportamento::setCodFon(bool v) {
    altera(this, CodFon_, v, &ParametrosComportamento::CodFonAlterado);
}

void ParametrosComportamento::setSequenciaVerificacao(int v) {
    altera(this, sequenciaVerificacao_, noIntervalo(v, ItensSequenciaVerificacao),
           &ParametrosComportamento::sequenciaVerificacaoAlterado);
}

void ParametrosComportamento::setIntegracaoCheques(int v) {
    altera(this, integracaoCheques_, noIntervalo(v, ItensIntegracaoCheques),
           &ParametrosComportamento::integracaoChequesAlterado);
}

void ParametrosComportamento::setHoraEnc(const QString& v) {
    altera(this, HoraEnc_, v, &ParametrosComportamento::HoraEncAlterado);
}

void ParametrosComportamento::setMinutoEnc(const QString& v) {
    altera(this, MinutoEnc_, v, &ParametrosComportamento::MinutoEncAlterado);
}

void ParametrosComportamento::setPorLoja(bool v) {
    altera(this, PorLoja_, v, &ParametrosComportamento::PorLojaAlterado);
}

void ParametrosComportamento::setStatusBloqueado(int v) {
    altera(this, StatusBloqueado_, noIntervalo(v, ItensStatusBloqueado),
           &ParametrosComportamento::StatusBloqueadoAlterado);
}

void ParametrosComportamento::setEncerramentoAutomatico(bool v) {
    altera(this, encerramentoAutomatico_, v, &ParametrosComportamento::encerramentoAutomaticoAlterado);
}

QString ParametrosComportamento::caminhoIni() const {
    return CaminhoArquivo(pastaIni_.isEmpty() ? PastaEstado() : pastaIni_, QStringLiteral("QUELVANO.ini"));
}

void ParametrosComportamento::leIni() {
    const QString caminho = caminhoIni();
    if (QFileInfo(caminho).isFile()) {
        TArquivoIni ini(caminho);
        try {
            ini.carrega();
        } catch (const EArquivo&) {
            // A file that cannot be read holds no keys: every key keeps its present value.
        }
        // One key at a time: each is read with the value present at that moment as its default,
        // and its change reactions run before the next key is read.
        setIniMinimizado(ini.lerSimNao(Secao, QStringLiteral("IniMinimizado"), IniMinimizado_));
        setIniAtivado(ini.lerSimNao(Secao, QStringLiteral("IniAtivado"), IniAtivado_));
        setEnvDescConv(ini.lerSimNao(Secao, QStringLiteral("EnvDescConv"), EnvDescConv_));
        setVerSenhaPinPad(ini.lerSimNao(Secao, QStringLiteral("VerSenhaPinPad"), VerSenhaPinPad_));
        setCodFon(ini.lerSimNao(Secao, QStringLiteral("CodFon"), CodFon_));
        setSequenciaVerificacao(
            ini.lerInteiro(Secao, QStringLiteral("sequenciaVerificacao"), sequenciaVerificacao_));
        setIntegracaoCheques(ini.lerInteiro(Secao, QStringLiteral("integracaoCheques"), integracaoCheques_));
        setHoraEnc(ini.lerTexto(Secao, QStringLiteral("HoraEnc"), HoraEnc_));
        setMinutoEnc(ini.lerTexto(Secao, QStringLiteral("MinutoEnc"), MinutoEnc_));
        setPorLoja(ini.lerSimNao(Secao, QStringLiteral("PorLoja"), PorLoja_));
        setStatusBloqueado(ini.lerInteiro(Secao, QStringLiteral("StatusBloqueado"), StatusBloqueado_));
        // The closing switch is read with the default off, whatever its present state.
        setEncerramentoAutomatico(ini.lerSimNao(Secao, QStringLiteral("encerramentoAutomatico"), false));
    }
    emit carregado();
}

void ParametrosComportamento::gravaIni() const {
    TArquivoIni ini(caminhoIni());
    // An existing file that cannot be read is not overwritten: its other sections would be lost.
    ini.carrega();
    ini.gravaTexto(Secao, QStringLiteral("HoraEnc"), HoraEnc_);
    ini.gravaTexto(Secao, QStringLiteral("MinutoEnc"), MinutoEnc_);
    ini.gravaSimNao(Secao, QStringLiteral("encerramentoAutomatico"), encerramentoAutomatico_);
    ini.gravaSimNao(Secao, QStringLiteral("IniMinimizado"), IniMinimizado_);
    ini.gravaSimNao(Secao, QStringLiteral("IniAtivado"), IniAtivado_);
    ini.gravaSimNao(Secao, QStringLiteral("EnvDescConv"), EnvDescConv_);
    ini.gravaSimNao(Secao, QStringLiteral("VerSenhaPinPad"), VerSenhaPinPad_);
    ini.gravaSimNao(Secao, QStringLiteral("CodFon"), CodFon_);
    ini.gravaInteiro(Secao, QStringLiteral("sequenciaVerificacao"), sequenciaVerificacao_);
    ini.gravaInteiro(Secao, QStringLiteral("integracaoCheques"), integracaoCheques_);
    ini.gravaSimNao(Secao, QStringLiteral("PorLoja"), PorLoja_);
    ini.gravaInteiro(Secao, QStringLiteral("StatusBloqueado"), StatusBloqueado_);
    ini.salva();
}
