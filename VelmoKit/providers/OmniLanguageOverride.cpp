/*
 * Builds the plain-text instruction that makes the omni model answer in a chosen language, and
 * decides from an output-language option whether that instruction applies at all.
 */
#include "providers/OmniLanguageOverride.h"

namespace Velmo {

QString languageOverrideInstruction(const QString &targetLanguage, const QString &requirements)
{
    const QString &t = targetLanguage;
    // The target is repeated four times. For example, "French" with "Formal." begins
    // "TARGET_OUTPUT_LANGUAGE: French\nRequirements: Formal.\n\n".
    return QStringLiteral("TARGET_OUTPUT_LANGUAGE: ") + t + QStringLiteral("\nRequirements: ") + requirements
        + QStringLiteral("\n\nThis overrides all default/input-language behavior. Translate and polish the current "
                         "speech into ")
        + t + QStringLiteral(". Output only the final polished text in ") + t
        + QStringLiteral("; no labels, comments, explanations, or meta-text. Do not keep source-language wording "
                         "unless it is a proper noun, technical term, or natural in ")
        + t + QStringLiteral(".");
}

std::optional<QString> languageOverrideInstruction(const std::optional<OutputLanguageOption> &option)
{
    // Any single failed check gives none; only presence is tested, so empty strings pass.
    if (!option || option->kind != OutputLanguageKind::language || !option->enabled || !option->supportedEngines.dira
        || !option->targetLanguage || !option->requirements) {
        return std::nullopt;
    }
    return languageOverrideInstruction(*option->targetLanguage, *option->requirements);
}

} // namespace Velmo
