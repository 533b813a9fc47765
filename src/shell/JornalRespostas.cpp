/*
 * Builds the one-line summary of a published reply, masking the customer identifier before it
 * enters the text and showing a dash for empty fields.
 */
#include "shell/JornalRespostas.h"

namespace {

constexpr qsizetype InicioVisivel = 3;
constexpr qsizetype FimVisivel = 2;
// From this length on an identifier is a tax number (CPF 11, CNPJ 14), of which the start shows.
constexpr qsizetype TamanhoComInicio = 9;
constexpr qsizetype TamanhoComFim = 4;

QString ouTraco(const QString& texto) {
    return texto.isEmpty() ? QStringLiteral("-") : texto;
}

} // namespace

QString IdentificadorEncurtado(const QString& identificador) {
    const QString id = identificador.trimmed();
    // Without this exit the eight-letter marker would be masked to "******DO".
    if (id == QLatin1String("ABORTADO")) {
        return id;
    }
    const qsizetype n = id.size();
    const qsizetype inicio = n >= TamanhoComInicio ? InicioVisivel : 0;
    const qsizetype fim = n >= TamanhoComFim ? FimVisivel : 0;
    // Eleven characters show 3 and 2 around six stars, five show the last 2 after three stars, and
    // three become all stars. The star count cannot go negative, because each visible part needs
    // its minimum length.
    return id.left(inicio) + QString(n - inicio - fim, u'*') + id.right(fim);
}

QString LinhaJornalResposta(const RespostaPublicada& r) {
    return QStringLiteral(
               "Resposta publicada: %1, loja %2, PDV %3, registro %4, status %5, cliente %6, %7 ms")
        .arg(r.nome)
        .arg(r.loja)
        .arg(r.pdv)
        .arg(ouTraco(r.registro), ouTraco(r.status), ouTraco(IdentificadorEncurtado(r.cliente)))
        .arg(r.duracaoMs);
}
