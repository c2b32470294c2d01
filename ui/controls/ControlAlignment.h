// The alignment applied to real widgets: a control carries its TAlign, and Realign() places the
// aligned children of a container inside its contents rectangle (a panel's lies within its
// border), then theirs in turn. The placing itself is AlignControls().
#pragma once

#include "controls/Alignment.h"

class QWidget;

void SetAlign(QWidget *control, TAlign align);
TAlign Align(const QWidget *control);

// Places the aligned children of `container`, and their aligned children in turn.
void Realign(QWidget *container);

// Gives `control` a new width; its parent then places its aligned children again, so an
// aligned control ends where its alignment puts it.
void SetWidth(QWidget *control, int width);
