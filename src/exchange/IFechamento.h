#pragma once

// The automatic closing check made at the end of every tick that ends normally.
class IFechamento {
public:
    virtual ~IFechamento() = default;
    // Switches the exchange off and closes the application when the configured closing time has
    // come; otherwise nothing.
    virtual void FechaAplicacao() = 0;
};
