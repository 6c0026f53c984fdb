#pragma once
// Lets the event loop run for a while whatever happens: a window shown and painted before
// a clock starts or a picture is taken (the benchmark and the screenshots).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

inline void RunEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
