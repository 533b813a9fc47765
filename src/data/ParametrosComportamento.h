#pragma once

#include <QObject>
#include <QString>
#include <bitset>

// The behaviour settings of section COMPORTAMENTO of QUELVANO.ini: the single source of truth
// while the program runs. The window binds its controls to it both ways and the engine reads it at
// the moment it needs a value, so a change takes effect at once.
//
// Every setter behaves as putting a state into the setting's control: when the value differs from
// the present one it is stored and then the setting's change signal runs its reactions (the
// cheque registry link, the automatic-closing switch rule), synchronously; otherwise nothing
// happens. A failure raised by a reaction reaches the caller of the setter (or of `leIni`).
//
// Saving writes only the values the program knows: every key once the file has been read (its
// value, or the default where it has none), and any key changed after loading. A key never loaded
// (the file could not be read, or was never loaded) keeps, in the file, the value it has there.
class ParametrosComportamento : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IniMinimizado READ IniMinimizado WRITE setIniMinimizado NOTIFY IniMinimizadoAlterado)
    Q_PROPERTY(bool IniAtivado READ IniAtivado WRITE setIniAtivado NOTIFY IniAtivadoAlterado)
    Q_PROPERTY(bool EnvDescConv READ EnvDescConv WRITE setEnvDescConv NOTIFY EnvDescConvAlterado)
    Q_PROPERTY(bool VerSenhaPinPad READ VerSenhaPinPad WRITE setVerSenhaPinPad NOTIFY VerSenhaPinPadAlterado)
    Q_PROPERTY(bool CodFon READ CodFon WRITE setCodFon NOTIFY CodFonAlterado)
    Q_PROPERTY(int sequenciaVerificacao READ sequenciaVerificacao WRITE setSequenciaVerificacao NOTIFY
                   sequenciaVerificacaoAlterado)
    Q_PROPERTY(int integracaoCheques READ integracaoCheques WRITE setIntegracaoCheques NOTIFY
                   integracaoChequesAlterado)
    Q_PROPERTY(QString HoraEnc READ HoraEnc WRITE setHoraEnc NOTIFY HoraEncAlterado)
    Q_PROPERTY(QString MinutoEnc READ MinutoEnc WRITE setMinutoEnc NOTIFY MinutoEncAlterado)
    Q_PROPERTY(bool PorLoja READ PorLoja WRITE setPorLoja NOTIFY PorLojaAlterado)
    Q_PROPERTY(
        int StatusBloqueado READ StatusBloqueado WRITE setStatusBloqueado NOTIFY StatusBloqueadoAlterado)
    Q_PROPERTY(bool encerramentoAutomatico READ encerramentoAutomatico WRITE setEncerramentoAutomatico NOTIFY
                   encerramentoAutomaticoAlterado)

public:
    // Choice indexes count from 0; -1 means that no item is chosen.
    static constexpr int NenhumItem = -1;
    // rdgSequencia: 0 "Limite e Status", 1 "Status e Limite".
    static constexpr int ItensSequenciaVerificacao = 2;
    // RdGrConsCheque: 0 "Nenhum", 1 "CheqSAT".
    static constexpr int ItensIntegracaoCheques = 2;
    // rgStatus: 0 "3", 1 "4".
    static constexpr int ItensStatusBloqueado = 2;

    explicit ParametrosComportamento(QObject* parent = nullptr);

    bool IniMinimizado() const { return IniMinimizado_; }
    bool IniAtivado() const { return IniAtivado_; }
    bool EnvDescConv() const { return EnvDescConv_; }
    bool VerSenhaPinPad() const { return VerSenhaPinPad_; }
    bool CodFon() const { return CodFon_; }
    int sequenciaVerificacao() const { return sequenciaVerificacao_; }
    int integracaoCheques() const { return integracaoCheques_; }
    QString HoraEnc() const { return HoraEnc_; }
    QString MinutoEnc() const { return MinutoEnc_; }
    bool PorLoja() const { return PorLoja_; }
    int StatusBloqueado() const { return StatusBloqueado_; }
    bool encerramentoAutomatico() const { return encerramentoAutomatico_; }
    // The hour and minute fields can be edited exactly while the automatic closing is off.
    bool camposHoraHabilitados() const { return !encerramentoAutomatico_; }

    void setIniMinimizado(bool v);
    void setIniAtivado(bool v);
    void setEnvDescConv(bool v);
    void setVerSenhaPinPad(bool v);
    void setCodFon(bool v);
    // Choice indexes are brought into range: below -1 becomes -1, beyond the last item the last item.
    void setSequenciaVerificacao(int v);
    void setIntegracaoCheques(int v);
    void setHoraEnc(const QString& v);
    void setMinutoEnc(const QString& v);
    void setPorLoja(bool v);
    void setStatusBloqueado(int v);
    void setEncerramentoAutomatico(bool v);

    // The ini file lies in the state folder (PastaEstado) unless another folder is set (tests).
    void setPastaIni(const QString& aPasta) { pastaIni_ = aPasta; }
    QString caminhoIni() const;

    // Loads the file into the settings, in the fixed order, each key read with the present value as
    // its default; `carregado` is emitted last, whether or not the file exists. A failure, of the
    // reading or of a reaction, does not cut the loading short: every key is still loaded and
    // `carregado` still emitted, then the first failure is raised.
    void leIni();
    // Saves the known settings (see above) into the file, keeping its other keys and sections; with
    // none known the file is not touched. Raises EArquivo naming the file when it cannot be read or
    // written.
    void gravaIni() const;

signals:
    void IniMinimizadoAlterado(bool valor);
    void IniAtivadoAlterado(bool valor);
    void EnvDescConvAlterado(bool valor);
    void VerSenhaPinPadAlterado(bool valor);
    void CodFonAlterado(bool valor);
    void sequenciaVerificacaoAlterado(int valor);
    void integracaoChequesAlterado(int valor);
    void HoraEncAlterado(const QString& valor);
    void MinutoEncAlterado(const QString& valor);
    void PorLojaAlterado(bool valor);
    void StatusBloqueadoAlterado(int valor);
    void encerramentoAutomaticoAlterado(bool valor);
    // The last step of loading: the automatic closing takes the loaded values into account.
    void carregado();

private:
    // The keys, in the order in which they are loaded.
    enum Chave {
        ChIniMinimizado,
        ChIniAtivado,
        ChEnvDescConv,
        ChVerSenhaPinPad,
        ChCodFon,
        ChSequenciaVerificacao,
        ChIntegracaoCheques,
        ChHoraEnc,
        ChMinutoEnc,
        ChPorLoja,
        ChStatusBloqueado,
        ChEncerramentoAutomatico,
        QuantidadeChaves
    };

    template <typename T, typename Sinal>
    void altera(Chave chave, T& campo, const T& valor, Sinal sinal);

    bool IniMinimizado_ = false;
    bool IniAtivado_ = false;
    bool EnvDescConv_ = false;
    bool VerSenhaPinPad_ = false;
    bool CodFon_ = false;
    int sequenciaVerificacao_ = 0;
    int integracaoCheques_ = 0;
    QString HoraEnc_;
    QString MinutoEnc_;
    bool PorLoja_ = false;
    int StatusBloqueado_ = 0;
    bool encerramentoAutomatico_ = false;

    QString pastaIni_;
    std::bitset<QuantidadeChaves> conhecidas_; // the keys that saving writes
    bool carregando_ = false; // while loading, a change (a loaded value or a reaction's) marks no key
};
