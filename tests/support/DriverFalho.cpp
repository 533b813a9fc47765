/*
 * Wraps a real database driver so that a test can make one chosen call fail. The factory wraps the
 * driver, which wraps its sessions, which wrap their transactions and cursors, and all of them
 * share one FalhasDriver. Most operations first report to antesDe, which counts the call and may
 * throw, and then go to the real object. Because the count is shared, calls made through different
 * sessions or cursors add up.
 */
#include "support/DriverFalho.h"

#include <utility>

namespace teste {

namespace {

using FalhasPtr = std::shared_ptr<FalhasDriver>;

class CursorFalho : public db::Cursor {
public:
    CursorFalho(std::unique_ptr<db::Cursor> real, FalhasPtr falhas)
        : real_(std::move(real)), falhas_(std::move(falhas)) {}
    const QStringList& colunas() const override { return real_->colunas(); }
    bool proxima(db::Linha& linha) override {
        // The failure comes before the real fetch, so no row is consumed by it. The fetch that
        // finds the end is counted too: reading a cursor of two rows until it returns false makes
        // three calls.
        falhas_->antesDe(ChamadaDriver::Busca);
        return real_->proxima(linha);
    }

private:
    std::unique_ptr<db::Cursor> real_;
    FalhasPtr falhas_;
};

class TransacaoFalha : public db::Transacao {
public:
    TransacaoFalha(std::unique_ptr<db::Transacao> real, FalhasPtr falhas)
        : real_(std::move(real)), falhas_(std::move(falhas)) {}
    void executa(const QString& sql, const std::vector<db::Valor>& parametros) override {
        falhas_->antesDe(ChamadaDriver::Executa);
        real_->executa(sql, parametros);
    }
    std::unique_ptr<db::Cursor> abreCursor(const QString& sql,
                                           const std::vector<db::Valor>& parametros) override {
        falhas_->antesDe(ChamadaDriver::AbreCursor);
        // The real cursor is opened first; if that throws, the error passes through unchanged and
        // no wrapper is created.
        return std::make_unique<CursorFalho>(real_->abreCursor(sql, parametros), falhas_);
    }
    void confirma() override {
        falhas_->antesDe(ChamadaDriver::Confirma);
        real_->confirma();
    }
    void desfaz() override {
        // An armed rollback failure leaves the real transaction without its rollback, as the real
        // call is not reached.
        falhas_->antesDe(ChamadaDriver::Desfaz);
        real_->desfaz();
    }

private:
    std::unique_ptr<db::Transacao> real_;
    FalhasPtr falhas_;
};

class SessaoFalha : public db::Sessao {
public:
    SessaoFalha(std::unique_ptr<db::Sessao> real, FalhasPtr falhas)
        : real_(std::move(real)), falhas_(std::move(falhas)) {}
    std::unique_ptr<db::Cursor> abreCursor(const QString& sql,
                                           const std::vector<db::Valor>& parametros) override {
        falhas_->antesDe(ChamadaDriver::AbreCursor);
        return std::make_unique<CursorFalho>(real_->abreCursor(sql, parametros), falhas_);
    }
    std::unique_ptr<db::Transacao> iniciaTransacao() override {
        falhas_->antesDe(ChamadaDriver::IniciaTransacao);
        return std::make_unique<TransacaoFalha>(real_->iniciaTransacao(), falhas_);
    }
    // An armed failure turns into the answer false here, so its message and type do not reach the
    // caller. Without one, the real session decides.
    bool viva() override {
        try {
            falhas_->antesDe(ChamadaDriver::Verifica);
        } catch (const EBancoDados&) {
            return false;
        }
        return real_->viva();
    }

private:
    std::unique_ptr<db::Sessao> real_;
    FalhasPtr falhas_;
};

class DriverFalho : public db::Driver {
public:
    DriverFalho(std::unique_ptr<db::Driver> real, FalhasPtr falhas)
        : real_(std::move(real)), falhas_(std::move(falhas)) {}
    // Passed on without being counted, since ChamadaDriver has no value for loading the library.
    void carregaBiblioteca(const QString& bibliotecaCliente) override {
        real_->carregaBiblioteca(bibliotecaCliente);
    }
    std::unique_ptr<db::Sessao> conecta(const QString& database, const QString& usuario,
                                        const QString& senha) override {
        falhas_->antesDe(ChamadaDriver::Conecta);
        return std::make_unique<SessaoFalha>(real_->conecta(database, usuario, senha), falhas_);
    }
    QString arquivoLocal(const QString& database) const override { return real_->arquivoLocal(database); }
    bool sessaoPerdida(std::int64_t codigoMotor) const override { return real_->sessaoPerdida(codigoMotor); }

private:
    std::unique_ptr<db::Driver> real_;
    FalhasPtr falhas_;
};

} // namespace

EBancoDados falhaDeRede(EBancoDados::Tipo tipo) {
    return EBancoDados(QStringLiteral("Error reading data from the connection."), tipo, CodigoFalhaDeRede);
}

// Starting the counts over makes chamadas() report calls since this point. `vez` must be at least
// 1, because antesDe fires when its countdown reaches exactly zero.
void FalhasDriver::arma(ChamadaDriver chamada, int vez, const EBancoDados& falha) {
    armada_ = Armada{chamada, vez, falha};
    disparou_ = false;
    contagem_.fill(0);
}

// Unlike desarma(), this also forgets that a failure fired and clears the counts.
void FalhasDriver::zera() {
    armada_.reset();
    disparou_ = false;
    contagem_.fill(0);
}

// Armed for the second Executa, the first call lowers `faltam` from 2 to 1 and passes, and the
// second lowers it to 0 and throws. Other kinds of call are counted but leave the countdown alone.
// The failing call itself is included in the count.
void FalhasDriver::antesDe(ChamadaDriver chamada) {
    ++contagem_[static_cast<size_t>(chamada)];
    if (armada_ && armada_->chamada == chamada && --armada_->faltam == 0) {
        // Copied out first because reset() destroys the stored failure. Disarming before the throw
        // lets a retry of the same call go through.
        const EBancoDados falha = armada_->falha;
        armada_.reset();
        disparou_ = true;
        throw falha;
    }
}

// Each driver made by this factory holds the same `falhas`, so a failure armed by the test also
// reaches connections opened later.
db::FabricaDriver fabricaComFalhas(std::shared_ptr<FalhasDriver> falhas) {
    return [falhas = std::move(falhas)](const QString& driverId) -> std::unique_ptr<db::Driver> {
        return std::make_unique<DriverFalho>(db::criaDriver(driverId), falhas);
    };
}

} // namespace teste
