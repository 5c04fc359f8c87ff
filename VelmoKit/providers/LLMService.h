// The text-processing service of the backend: LLMProvider through "/api/text/process".
// Created and held by the provider manager.
#pragma once

#include "core/APIClient.h"
#include "providers/LLMProvider.h"

namespace Velmo {

class LLMService final : public LLMProvider {
public:
    explicit LLMService(APIClient &client);

    QString name() const override { return QStringLiteral("llm"); }
    QCoro::Task<QString> polish(QString text, QString outputLanguage, Context context, CancellationToken token) override;
    QCoro::Task<TextProcessResponse> command(QString selectedText, QString command, Context context,
                                             CancellationToken token) override;

private:
    QCoro::Task<TextProcessResponse> process(QJsonObject body, CancellationToken token);

    APIClient &m_client;
};

} // namespace Velmo
