/*
 * Reads a seed from a field's text, words the error for text that holds none, and draws fresh
 * seeds.
 */
#include "experiment/SeedText.h"

#include <random>

std::optional<std::uint64_t> seedFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // toULongLong alone would take a sign, and wrap a minus round.
    if (trimmed.isEmpty() || !trimmed.front().isDigit())
        return std::nullopt;
    bool ok = false;
    // Clears ok for trailing characters ("12a") and for overflow (18446744073709551616).
    const qulonglong seed = trimmed.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return seed;
}

QString seedError(const QString &label, const QString &text)
{
    const QString what = text.isEmpty() ? QStringLiteral("the field is empty")
                                        : QStringLiteral("'%1' is not").arg(text);
    return QStringLiteral("%1 must be a whole number from 0 to 18,446,744,073,709,551,615; %2")
        .arg(label, what);
}

std::uint64_t seedFromEntropy()
{
    std::random_device entropy;
    // The first draw fills the upper 32 bits: draws of 1 and then 2 give 4294967298.
    return (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
}
