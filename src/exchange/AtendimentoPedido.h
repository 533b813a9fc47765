#pragma once

#include <QByteArray>
#include <QString>

struct EstadoTroca;
class IConsultaCliente;
class IRetornoConsulta;
class ISenhaCliente;
class IMonitor;

// Answers the lines of one claimed request, each by its record code: a consultation line is
// assessed, checked against the store's on-line flag and answered; a password line is checked and
// answered; other lines are skipped. Every answered line replaces Mensagem: the reply file carries
// the answer to the last one.
class AtendimentoPedido {
public:
    // The steps must outlive this object.
    AtendimentoPedido(IConsultaCliente& consulta, IRetornoConsulta& retorno, ISenhaCliente& senha,
                      IMonitor& monitor);

    // Answers every line of `conteudo` in `estado`. Returns the record code of the last line
    // answered, empty when none was. `registroEmCurso` holds the record code of the line being
    // answered, so that a failure that leaves here can name it; it is left as it is until a line
    // is answered.
    QString atende(const QByteArray& conteudo, EstadoTroca& estado, QString& registroEmCurso);

private:
    IConsultaCliente& consulta_;
    IRetornoConsulta& retorno_;
    ISenhaCliente& senha_;
    IMonitor& monitor_;
};
