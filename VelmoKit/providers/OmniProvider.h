// The Rire Mode client as the provider manager stores it. Callers use the client's own
// operations; this interface only names it.
#pragma once

#include <QString>

namespace Velmo {

class OmniProvider {
public:
    virtual ~OmniProvider() = default;
    // "qwen-omni".
    virtual QString name() const = 0;
};

} // namespace Velmo
