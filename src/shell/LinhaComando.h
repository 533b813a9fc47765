#pragma once

#include <QString>
#include <cstdio>

// The command line of the two programs:
//   quelvano [--headless] [--debug] | --version | --help   the window, or the headless front end
//   quelvanod [--debug] | --version | --help               the service program, always headless
struct OpcoesPrograma {
    bool ajuda = false;     // print the usage and end (--help, -h)
    bool versao = false;    // print the version and end
    bool depuracao = false; // debug mode on once the start-up is over (trace on standard output)
    bool headless = false;  // quelvano only: no window even with a display at hand
    QString invalida;       // the first argument that is not an option of the program
};

// Reads the arguments; `aceitaHeadless` is false for the service program, which has no other mode.
OpcoesPrograma LeOpcoesPrograma(int argc, char* argv[], bool aceitaHeadless);

// What the options ask before anything starts: with an unknown option, the message and the usage
// line `uso` on standard error and status 2; with --help, `ajuda` (the program's own part) and the
// environment and exit statuses both programs share, on standard output, and status 0; with
// --version, "Quelvano <version>" and status 0. Otherwise -1: the program runs.
int TrataOpcoesSemExecucao(const OpcoesPrograma& opcoes, const QString& uso, const char* ajuda);

// One line of UTF-8 text, written at once (a service log keeps it even when the process ends
// right after).
void EscreveLinha(std::FILE* destino, const QString& texto);

// A reader of the output that has gone (a pipe into a log tool that stopped) must not end the
// program halfway through a request file: the write fails instead and the line is lost.
void IgnoraLeitorAusente();
