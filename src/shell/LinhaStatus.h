#pragma once

#include <QDateTime>
#include <QString>

// What the service's status line tells.
struct FatosStatus {
    enum class Cheques {
        Desligado,  // the CheqSAT choice is off
        Conectado,  // the registry can be consulted
        ForaDoAr,   // out for a cause that can pass; tried again before a consultation
        SemConexao, // the choice is on, but no registry is connected
    };

    bool trocaAtiva = false;
    int respostasHoje = 0;
    QDateTime ultimaResposta;    // invalid: none since the start
    QDateTime reconectandoDesde; // invalid: the database is connected
    QString ultimoErroConexao;   // of the last failed re-open
    Cheques cheques = Cheques::Desligado;
};

// The line `systemctl status` shows for the service, e.g.
// "Troca ativada; 3 respostas hoje, a última às 14:03:22; banco conectado; CheqSAT desligado". A
// moment of another day is written with its date; the database's error is cut to its first line
// and at most LimiteErroStatus characters.
inline constexpr int LimiteErroStatus = 160;
QString LinhaStatus(const FatosStatus& fatos, const QDate& hoje);
