/*
 * Lays out the port window: quick buttons for COM1 and COM2, an editable list of COM1 to COM16
 * with OK, and a label naming the device behind the typed name. Each handler stores its port
 * number in the shared AppState before emitting portChosen, so a listener reads ComPort after the
 * signal.
 */
#include "serial/port.h"

#include "core/appstate.h"
#include "platform/portmap.h"
#include "platform/twips.h"
#include "platform/valuelabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Bounds both the list entries and the names ComNumber accepts.
constexpr int PortCount = 16;
}

Port::Port(AppState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setWindowTitle(QStringLiteral("Port Selection"));
    setAccessibleName(windowTitle());

    CmdCom1 = new QPushButton(QStringLiteral("COM1"), this);
    CmdCom2 = new QPushButton(QStringLiteral("COM2"), this);
    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    TxtCOM = new QComboBox(this);
    TxtCOM->setEditable(true);
    // Typed text selects a port without being added to the list.
    TxtCOM->setInsertPolicy(QComboBox::NoInsert);
    for (int n = 1; n <= PortCount; ++n)
        TxtCOM->addItem(QStringLiteral("COM%1").arg(n));
    TxtCOM->setCurrentIndex(0);
    TxtCOM->setEditText(QStringLiteral("COM1"));
    LblDevice = new QLabel(this);
    LblDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);

    CmdCom1->setAccessibleName(CmdCom1->text());
    CmdCom2->setAccessibleName(CmdCom2->text());
    CmdOK->setAccessibleName(CmdOK->text());
    TxtCOM->setAccessibleName(QStringLiteral("Port"));
    TxtCOM->lineEdit()->setAccessibleName(QStringLiteral("Port")); // the box a reader lands in
    TxtCOM->lineEdit()->setAccessibleDescription(QStringLiteral("COM1 to COM16"));
    DescribeValueLabel(LblDevice, QStringLiteral("Device"));
    CmdOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(CmdCom1, 0, 0);
    grid->addWidget(CmdCom2, 0, 1);
    grid->addWidget(TxtCOM, 1, 0);
    grid->addWidget(CmdOK, 1, 1);
    grid->addWidget(LblDevice, 2, 0, 1, 2);

    connect(CmdCom1, &QPushButton::clicked, this, &Port::CmdCom1_Click);
    connect(CmdCom2, &QPushButton::clicked, this, &Port::CmdCom2_Click);
    connect(CmdOK, &QPushButton::clicked, this, &Port::CmdOK_Click);
    // Every edit resolves the device again, and the direct call below fills the label before any
    // edit.
    connect(TxtCOM, &QComboBox::editTextChanged, this, &Port::showDevice);
    showDevice(TxtCOM->currentText());

    move(Twips(3700), Twips(2700));
}

int Port::ComNumber(const QString& text)
{
    // An exact match only: "COM3" gives 3, while "com3" or "COM 3" give 0.
    for (int n = 1; n <= PortCount; ++n)
        if (text == QStringLiteral("COM%1").arg(n))
            return n;
    return 0;
}

void Port::showDevice(const QString& text)
{
    const int n = ComNumber(text);
    // Names outside COM1..COM16 are never resolved, only reported in the label.
    if (n == 0) {
        LblDevice->setText(QStringLiteral("Not a port name (COM1 to COM16)"));
        return;
    }
    LblDevice->setText(QStringLiteral("COM%1: %2").arg(n).arg(ResolveComPort(n).description));
}

void Port::CmdCom1_Click()
{
    state_.ComPort = 1;
    emit portChosen();
}

void Port::CmdCom2_Click()
{
    state_.ComPort = 2;
    emit portChosen();
}

void Port::CmdOK_Click()
{
    state_.ComPort = ComNumber(TxtCOM->currentText());
    emit portChosen();
}
