// The text-processing service as the provider manager stores it. Callers use the
// service's own operations; this interface only names it.
#pragma once

#include <QString>

namespace Velmo {

class LLMProvider {
public:
    virtual ~LLMProvider() = default;
    // "llm".
    virtual QString name() const = 0;
};

} // namespace Velmo
