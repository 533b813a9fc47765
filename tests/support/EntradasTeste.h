#pragma once

#include "platform/Arquivos.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

inline void PrintTo(TipoEntrada tipo, std::ostream* os) {
    *os << DescreveTipoEntrada(tipo).toStdString();
}

// Entries of every kind, planted in real folders under the names the exchange uses.

// One row of a table of planted entries: the kind, and for a link whether it points to a file
// outside the folders (which must never change) or nowhere.
struct EntradaPlantada {
    const char* descricao;
    TipoEntrada tipo;
    bool linkQuebrado = false;
};

// Every kind other than a regular file that a shared folder may hold under a request's name.
inline constexpr EntradaPlantada EntradasNaoArquivo[] = {
    {"link to a file", TipoEntrada::Link}, {"dangling link", TipoEntrada::Link, true},
    {"named pipe", TipoEntrada::Pipe},     {"socket", TipoEntrada::Socket},
    {"folder", TipoEntrada::Pasta},        {"device", TipoEntrada::Dispositivo},
};

// Plants an entry of the row's kind at `caminho`: a link points to `alvo` (or to a missing name
// beside it), a folder holds one file, a device has the null device's numbers. False, with the
// reason in `motivo`, when the platform refuses (creating a device needs the right to).
bool plantaEntrada(const QString& caminho, const EntradaPlantada& entrada, const QString& alvo,
                   QString* motivo = nullptr);

// A second process that holds a file open, as a terminal that is still writing its request: it
// opens `caminho` with the shell redirection `modo` (">" write, ">>" append, "<>" read and write,
// "<" read only), writes `inicio` and waits; termina() makes it write `resto`, close the file and
// end. The destructor kills it if it is still running.
class ProcessoComArquivoAberto {
public:
    ProcessoComArquivoAberto(const QString& caminho, const QString& modo, const QByteArray& inicio = {},
                             const QByteArray& resto = {});
    ~ProcessoComArquivoAberto();
    ProcessoComArquivoAberto(const ProcessoComArquivoAberto&) = delete;
    ProcessoComArquivoAberto& operator=(const ProcessoComArquivoAberto&) = delete;

    // Waits until it has the file open and `inicio` written.
    bool esperaAberto(int prazoMs = 15000);
    // True when it wrote the rest, closed the file and ended normally.
    bool termina();

private:
    QTemporaryDir partes_;
    QProcess processo_;
    bool aberto_ = false;
};

// A process blocked on opening the named pipe `caminho` for writing: it stays blocked until some
// process opens the pipe for reading. The destructor kills it if it is still running.
class EscritorDePipe {
public:
    explicit EscritorDePipe(const QString& caminho);
    ~EscritorDePipe();
    EscritorDePipe(const EscritorDePipe&) = delete;
    EscritorDePipe& operator=(const EscritorDePipe&) = delete;

    // Started and waiting in its open of the pipe (as /proc tells).
    bool esperaBloqueado(int prazoMs = 15000);
    // Still waiting after `ms` milliseconds: nobody opened the pipe for reading.
    bool aindaBloqueado(int ms);

private:
    QProcess processo_;
};
