// A modal window with a Save and a Cancel button: Save checks and writes, and closes the
// window only when it accepted; Cancel and the close box close it without writing.
#pragma once

#include "windows/WindowModel.hxx"

namespace tessaril
{

class SavingDialog : public WindowModel
{
public:
    using WindowModel::WindowModel;

    bool Close() override
    {
        Shut();
        return true;
    }

protected:
    virtual void Save() = 0;
    // Closes the window, keeping what it keeps on closing.
    virtual void Shut() = 0;

    // The buttons' clicks: false for any other control.
    bool SaveOrCancel(const Control& control, const Button& save, const Button& cancel)
    {
        if (&control == &save)
            Save();
        else if (&control == &cancel)
            Shut();
        else
            return false;
        return true;
    }
};

} // namespace tessaril
