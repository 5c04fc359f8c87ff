// The search both output-language pickers offer (the Writing page's manager and
// onboarding's language step).
#pragma once

#include "core/OutputLanguageConfiguration.h"

namespace Velmo {

// The enabled languages of `languages` (Auto and other non-language options left out), in
// catalogue order, whose id, name for `locale` or target language contains the trimmed
// `searchText`, ignoring case; all of them for an empty search.
OutputLanguageList searchOutputLanguages(const OutputLanguageList &languages, const QString &searchText,
                                         const LocaleInfo &locale);

} // namespace Velmo
