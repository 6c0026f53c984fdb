#include "ui/WindowAccessibility.h"

#include <QLabel>

#include "ui/Unit1.h"

namespace {

void Name(TControl& control, const std::string& name)
{
    control.Widget()->setAccessibleName(QString::fromStdString(name));
}

void Buddy(TLabel& label, TControl& control)
{
    static_cast<QLabel*>(label.Widget())->setBuddy(control.Widget());
}

}  // namespace

void DescribeForAccessibility(TForm1& f)
{
    Name(*f.ed_ip, f.Label1->Caption());
    Name(*f.ed_port, f.Label2->Caption());
    Name(*f.ed_utcoffset, f.Label11->Caption());
    Buddy(*f.Label1, *f.ed_ip);
    Buddy(*f.Label2, *f.ed_port);
    Buddy(*f.Label11, *f.ed_utcoffset);

    // The date and time fields sit in a grid: the row's caption, then the column's.
    const std::string start = f.Label3->Caption();
    const std::string stop = f.Label4->Caption();
    const struct {
        TLabel* column;
        TEdit* startField;
        TEdit* stopField;
    } columns[] = {
        {f.Label5.get(), f.ed_day0.get(), f.ed_day1.get()},
        {f.Label6.get(), f.ed_month0.get(), f.ed_month1.get()},
        {f.Label7.get(), f.ed_year0.get(), f.ed_year1.get()},
        {f.Label8.get(), f.ed_hour0.get(), f.ed_hour1.get()},
        {f.Label9.get(), f.ed_minute0.get(), f.ed_minute1.get()},
        {f.Label10.get(), f.ed_second0.get(), f.ed_second1.get()},
    };
    for (const auto& column : columns) {
        Name(*column.startField, start + " " + column.column->Caption());
        Name(*column.stopField, stop + " " + column.column->Caption());
    }
    Name(*f.bt_connect, f.bt_connect->Caption());
    Name(*f.mm_receive, "Log");
}
