// The choices a user makes beside the design, kept between starts of the program: the speed,
// the readout, each window's zoom, the result language and Keep Circle Round. In the program's
// own settings file, ~/.config/circle-area/circle-area.conf (under $XDG_CONFIG_HOME where that
// is set), read when the program starts and written only when the user changes one of them:
// a run or a save writes nothing. Deleting the file gives back the design's defaults.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

class KeptChoices {
public:
    static const char *const organisation;
    static const char *const application;

    KeptChoices();
    ~KeptChoices();
    KeptChoices(const KeptChoices &) = delete;
    KeptChoices &operator=(const KeptChoices &) = delete;

    // What was kept for `key`, or `otherwise` where nothing was (or the file holds something
    // that is not a choice of that kind).
    int number(const QString &key, int otherwise) const;
    double fraction(const QString &key, double otherwise) const;
    bool flag(const QString &key, bool otherwise) const;
    QString text(const QString &key, const QString &otherwise) const;

    // The user chose: written to the file at once.
    void keep(const QString &key, const QVariant &value);

    // Where the file is.
    QString fileName() const;

private:
    std::unique_ptr<QSettings> settings_;
};
