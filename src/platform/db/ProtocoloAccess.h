#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>

// The messages between the service and its registry reader, the program quelvano-ccf, over the
// reader's standard input and output. A message is a list of texts: a 4-byte big-endian length of
// what follows, then each text as a 4-byte big-endian length and its UTF-8 bytes. Secrets (the
// registry's password) travel only this way, never on a command line or in an environment.
//
//   request                                          reply
//   "abre" driver [name value]...                    "ok"
//   "conta" table column value...                    "ok" count
//   any                                              "erro" kind engine-code message
//
// "abre" opens the registry file with the connection parameters given (Database, Password);
// "conta" counts the rows of the table whose column holds one of the values. "erro" carries the
// failure as the reader raised it (EBancoDados: its kind as a number, its engine code, its text).
namespace db::protocolo_access {

inline constexpr const char* PedidoAbre = "abre";
inline constexpr const char* PedidoConta = "conta";
inline constexpr const char* RespostaOk = "ok";
inline constexpr const char* RespostaErro = "erro";

// Far beyond any request or reply: a length above it is garbage, not a message to wait for.
inline constexpr std::uint32_t TamanhoMaximo = 1U << 20;

QByteArray empacota(const QStringList& campos);

enum class Leitura {
    Completa,   // one message taken off the front of the buffer into `campos`
    Incompleta, // the buffer holds only the start of a message: read more
    Invalida,   // the buffer does not start with a message
};
Leitura desempacota(QByteArray& buffer, QStringList& campos);

} // namespace db::protocolo_access
