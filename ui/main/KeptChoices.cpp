/*
 * Reads go through QSettings and fall back to the caller's value when the key gives nothing
 * usable, while a change is set and synced in one call.
 */
#include "main/KeptChoices.h"

#include <QSettings>

const char *const KeptChoices::organisation = "circle-area";
const char *const KeptChoices::application = "circle-area";

KeptChoices::KeptChoices()
    // The desktop's own format, an .conf file in the user's configuration folder.
    : settings_(std::make_unique<QSettings>(QString::fromLatin1(organisation),
                                            QString::fromLatin1(application)))
{}

// Defined here because unique_ptr needs the complete QSettings to delete it.
KeptChoices::~KeptChoices() = default;

int KeptChoices::number(const QString &key, int otherwise) const
{
    bool ok = false;
    // A missing key clears ok, so a kept 0 is told apart from no value.
    const int value = settings_->value(key).toInt(&ok);
    return ok ? value : otherwise;
}

double KeptChoices::fraction(const QString &key, double otherwise) const
{
    bool ok = false;
    const double value = settings_->value(key).toDouble(&ok);
    return ok ? value : otherwise;
}

bool KeptChoices::flag(const QString &key, bool otherwise) const
{
    // Compared as text because QVariant's toBool would take a word such as "maybe" for true; here
    // it gives `otherwise`.
    const QString value = settings_->value(key).toString();
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    return otherwise;
}

QString KeptChoices::text(const QString &key, const QString &otherwise) const
{
    const QVariant value = settings_->value(key);
    // A kept empty string is valid and comes back as it is.
    return value.isValid() ? value.toString() : otherwise;
}

void KeptChoices::keep(const QString &key, const QVariant &value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

QString KeptChoices::fileName() const { return settings_->fileName(); }
