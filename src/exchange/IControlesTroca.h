#pragma once

#include <QString>

// The inputs the exchange reads from the window: the activation switch and the two shared
// folders. They are read afresh every time they are needed, so a change applies at once.
class IControlesTroca {
public:
    virtual ~IControlesTroca() = default;
    // The activation switch tsPrincipal is on.
    virtual bool tsPrincipalLigado() const = 0;
    // The send folder ("PDV Manda", edtPathManda), where terminals leave their requests.
    virtual QString PathManda() const = 0;
    // The receive folder ("PDV Recebe", edtPathRecebe), where the replies are published.
    virtual QString PathRecebe() const = 0;
};
