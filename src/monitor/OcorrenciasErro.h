#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// What the error list knows of each of its entries, in the order of its rows: the message, how many
// times it was written, when first and when its followers last heard of it. A message is found in
// constant time, so that one already in the list is counted on its entry instead of being added
// again. At most `limite` entries are kept; the oldest go first.
class OcorrenciasErro {
public:
    struct Ocorrencia {
        QString mensagem;
        int vezes = 1;
        QDateTime primeira;
        QDateTime ultimoAviso; // the entry itself, or the last reminder
    };

    explicit OcorrenciasErro(int limite);

    // The entry of `mensagem` while the list holds one, else null; valid until the next acrescenta.
    Ocorrencia* daMensagem(const QString& mensagem);
    // Adds the entry of `mensagem`, first written at `momento`, after the others. Returns how many
    // of the oldest entries left to keep the bound.
    int acrescenta(const QString& mensagem, const QDateTime& momento);
    // How many times the message of entry `linha` was written (0: no such entry).
    int vezes(int linha) const;

private:
    int limite_;
    QList<Ocorrencia> ocorrencias_;
    qint64 primeiraOcorrencia_ = 0;            // number of ocorrencias_.first() among all entries ever
    QHash<QString, qint64> entradaDaMensagem_; // message -> number of its entry
};
