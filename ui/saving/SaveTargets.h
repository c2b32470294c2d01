// The rules of the files the window saves, apart from the menus that ask for them: the file
// types offered, and what a chosen name saves by its suffix. Pure functions of the answer.
#pragma once

#include "saving/ChartPicture.h"

#include <QString>
#include <QStringList>

// The user's answer to where to save; an empty file name means the user cancelled.
struct SaveAnswer {
    QString fileName;
    QString selectedFilter;
};

// The picture filters offered, the first one selected at first.
QStringList pictureFilters();
// The results filters: text, then CSV.
QStringList resultsFilters();

// The suffix a filter names: "PNG image (*.png)" -> "png"; empty when it names none.
QString filterSuffix(const QString &filter);

// The name an answer saves under, for every save: a name typed without a suffix, or ending in a
// dot (no suffix typed after it), gets the selected filter's: "runs" and "runs." save as
// "runs.csv".
QString savedFileName(const SaveAnswer &answer);

// What a chosen name saves, by its suffix (any case): .png, .svg or .pdf; a name without a
// suffix gets the selected filter's. The PNG filters say the picture's scale. Raises Exception
// for any other suffix.
struct PictureTarget {
    QString fileName;
    PictureFormat format = PictureFormat::Png;
    int pngScale = 1;
};
PictureTarget pictureTarget(const SaveAnswer &answer);

// A chosen name for the results: CSV for a .csv name (any case), text for any other; a name
// without a suffix gets the selected filter's.
struct ResultsTarget {
    QString fileName;
    bool csv = false;
};
ResultsTarget resultsTarget(const SaveAnswer &answer);
