#include "Unit1.h"

#include "ControlAlignment.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "WindowOperations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QResizeEvent>

#include <algorithm>
#include <limits>
#include <string>

TForm1 *Form1 = nullptr;

namespace {

// The estimation run's view of the window: the count text, the progress bar, the event pass,
// the point series and the result list.
class FormWindow final : public WindowOperations {
public:
    explicit FormWindow(TForm1 &form) : form_(form), points_(*form.Series3) {}

    std::string pointCountText() override { return form_.edtNumbers->text().toStdString(); }
    void setProgressMax(std::int32_t maximum) override { form_.ProgressBar1->SetMax(maximum); }
    void setProgressPosition(std::int32_t position) override
    {
        form_.ProgressBar1->SetPosition(position);
    }
    void processMessages() override { form_.eventPass(); }
    std::int32_t pointCount() override { return points_.Count(); }
    void clearPoints() override { points_.Clear(); }
    void addPoint(double x, double y, const std::string &label, TColor colour) override
    {
        points_.AddXY(x, y, label, colour);
    }
    void appendResultLine(const std::string &line) override { form_.Memo1->AddLine(line); }

private:
    TForm1 &form_;
    // Taken once per run: adding a point is the run's hot path.
    TPointSeries &points_;
};

class RunInProgress {
public:
    explicit RunInProgress(int &count) : count_(count) { ++count_; }
    ~RunInProgress() { --count_; }
    RunInProgress(const RunInProgress &) = delete;
    RunInProgress &operator=(const RunInProgress &) = delete;

private:
    int &count_;
};

template <class Control>
Control *designed(Control *control, const char *name, int left, int top, int width, int height)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

} // namespace

TForm1::TForm1(QWidget *owner)
    : QWidget(owner, Qt::Window) // owned by `owner`, yet a window of its own
{
    createControls();
    FormCreate(this);
}

void TForm1::setEventPass(std::function<void()> pass) { eventPass_ = std::move(pass); }

void TForm1::eventPass() const
{
    if (eventPass_) {
        eventPass_();
        return;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    move(192, 107);
    resize(947, 723);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // 8 points, characters 11 pixels high; where the family is missing, a sans-serif one stands in.
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(11);
    setFont(windowFont);

    Panel1 = designed(new TPanel(this), "Panel1", 0, 0, 257, 723);
    SetAlign(Panel1, alLeft);
    Panel1->SetCaption("Panel1");

    Label1 = designed(new TLabel(QStringLiteral("Number of Random #"), Panel1), "Label1", 16, 488,
                      102, 13);
    // A label sizes itself to its text; where the stand-in font is wider than the designed one,
    // the label grows rather than cut its text off.
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());

    btnRun = designed(new TButton(QStringLiteral("Run"), Panel1), "btnRun", 16, 552, 105, 33);
    // A focused push button is pressed by Enter as well as by Space; being no dialog's default
    // button, it is not pressed by Enter elsewhere in the window.
    btnRun->setAutoDefault(true);
    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(btnRun); });

    edtNumbers =
        designed(new TEdit(QStringLiteral("1000"), Panel1), "edtNumbers", 16, 512, 137, 21);
    edtNumbers->setMaxLength(std::numeric_limits<int>::max());

    Memo1 = designed(new TMemo(Panel1), "Memo1", 1, 1, 255, 424);
    SetAlign(Memo1, alTop);
    Memo1->setPlainText(QStringLiteral("Result..."));

    ProgressBar1 = designed(new TProgressBar(Panel1), "ProgressBar1", 1, 689, 255, 33);
    SetAlign(ProgressBar1, alBottom);

    Panel2 = designed(new TPanel(this), "Panel2", 257, 0, 690, 723);
    SetAlign(Panel2, alClient);
    Panel2->SetCaption("Panel2");

    Chart1 = designed(new TChart(Panel2), "Chart1", 1, 1, 688, 721);
    SetAlign(Chart1, alClient);
    Series1 = new TChartShape(Chart1);
    Series2 = new TChartShape(Chart1);
    Series3 = new TPointSeries(Chart1);
    designChart();

    setTabOrder(btnRun, edtNumbers);
    setTabOrder(edtNumbers, Memo1);
    // The first control in tab order has the focus when the window first shows.
    btnRun->setFocus();

    Realign(this);
}

void TForm1::designChart()
{
    Chart1->BackWall().Brush().SetColor(clWhite);
    Chart1->BackWall().Brush().SetStyle(bsClear);
    Chart1->Title().Text().Clear();
    Chart1->Title().Text().Add("TChart");
    Chart1->Legend().SetVisible(false);
    Chart1->SetView3D(false);

    for (TChartShape *shape : {Series1, Series2}) {
        shape->Marks().SetVisible(false);
        shape->SetSeriesColor(clWhite);
        shape->Brush().SetColor(clWhite);
    }
    // The set-up replaces these corners before anything is drawn.
    Series1->SetX1(100);
    Series1->SetY1(100);
    Series2->SetX0(12.5);
    Series2->SetX1(87.5);
    Series2->SetY0(25);
    Series2->SetY1(59);

    Series3->Marks().SetVisible(false);
    Series3->SetSeriesColor(clRed);
    Series3->Pointer().SetStyle(psCircle);
    Series3->Pointer().SetVisible(true);
    Series3->Pointer().SetInflateMargins(true);
}

void TForm1::FormCreate(QObject *) { SetupChart(); }

void TForm1::SetupChart()
{
    Chart1->Legend().SetVisible(false);
    Chart1->Title().Text().Clear();
    Chart1->Title().Font().SetSize(20);
    Chart1->Title().Text().Add("Find Circle Area using random numbers");

    for (TChartAxis *axis : {&Chart1->BottomAxis(), &Chart1->LeftAxis()}) {
        axis->SetAutomatic(false);
        axis->SetMinimum(-1.5);
        axis->SetMaximum(1.5);
        axis->SetDesiredIncrement(0.5);
    }

    Series1->SetStyle(chasRectangle);
    Series1->SetX0(-1);
    Series1->SetX1(1);
    Series1->SetY0(-1);
    Series1->SetY1(1);
    Series1->Pen().SetWidth(2);
    Series1->Pen().SetColor(clBlack);

    Series2->SetStyle(chasCircle);
    Series2->SetX0(-1);
    Series2->SetX1(1);
    Series2->SetY0(-1);
    Series2->SetY1(1);
    Series2->Pen().SetColor(clGreen);
    Series2->Pen().SetWidth(2);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Realign(this);
    FormResize(this);
}

void TForm1::FormResize(QObject *)
{
    Panel1->SetCaption("");
    Panel2->SetCaption("");
    Panel2->SetWidth(Panel2->Height());
}

void TForm1::btnRunClick(QObject *)
{
    if (runsInProgress_ == maxRunsInProgress)
        throw Exception("Too many runs at once: " + std::to_string(maxRunsInProgress) +
                        " runs are already in progress, each started inside the one before. "
                        "Wait for them to finish before pressing Run again.");
    const RunInProgress run(runsInProgress_);
    FormWindow window(*this);
    RunEstimation(window);
}
