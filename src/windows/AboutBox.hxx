// The about box ("about"): the program's name, version and release date, and the credits of
// what it is built on. It decides nothing; OK and the close box close it. Modal, centred over
// the Jobs window.
#pragma once

#include "windows/WindowModel.hxx"
#include "windowstate/MainWindows.hxx"

#include <string>

namespace tessaril
{

class AboutBox final : public WindowModel
{
public:
    AboutBox(MainWindows& windows, const std::string& version, const std::string& release_date);

    static constexpr double kWidth = 6000;
    static constexpr double kHeight = 4200;

    Field caption{"About Tessaril"};
    Label lblproduct{"Tessaril"};
    Label lblversion;
    Label lblreldate;
    Label lbldescription{"A radio automation scheduler"};
    // One credit a line.
    Label lblcredits;
    Button cmdok{"OK"};

    // The "&About Tessaril" item (F1) of the three main windows.
    void Open();

    bool Click(Control& control) override;
    bool Close() override;

private:
    MainWindows& windows_;
};

} // namespace tessaril
