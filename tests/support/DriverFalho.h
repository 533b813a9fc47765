#pragma once

#include "platform/db/Conexao.h"
#include "util/Erro.h"

#include <array>
#include <memory>
#include <optional>

namespace teste {

// The calls of a database driver that a test can make fail.
enum class ChamadaDriver {
    Conecta,
    AbreCursor,
    Busca, // one row fetched from a cursor
    IniciaTransacao,
    Executa,
    Confirma,
    Desfaz,
    Verifica, // the session asked whether it is still there (Sessao::viva): armed, it answers no
};

// A failure as the Firebird client reports a connection lost under a session.
EBancoDados falhaDeRede(EBancoDados::Tipo tipo);
inline constexpr std::int64_t CodigoFalhaDeRede = 335544721; // isc_network_error

// Which driver call fails, counted from the moment it is armed, and the failure it raises in place
// of the real call (which is then not made). It fires once. Calls are counted from the last arm,
// whichever call is armed.
class FalhasDriver {
public:
    // The `vez`-th call of `chamada` from now on (1: the next one) raises `falha`.
    void arma(ChamadaDriver chamada, int vez, const EBancoDados& falha);
    void desarma() { armada_.reset(); }
    // Nothing armed and every count back to zero.
    void zera();
    bool disparou() const { return disparou_; }
    int chamadas(ChamadaDriver chamada) const { return contagem_[static_cast<size_t>(chamada)]; }

    // Called by the test driver before it passes a call on.
    void antesDe(ChamadaDriver chamada);

private:
    struct Armada {
        ChamadaDriver chamada;
        int faltam;
        EBancoDados falha;
    };
    std::optional<Armada> armada_;
    bool disparou_ = false;
    std::array<int, 8> contagem_{};
};

// Drivers that pass every call on to the program's own (db::criaDriver) but the one `falhas` has
// armed; for a connection under test: Conexao c(teste::fabricaComFalhas(falhas)).
db::FabricaDriver fabricaComFalhas(std::shared_ptr<FalhasDriver> falhas);

} // namespace teste
