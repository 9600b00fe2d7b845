#pragma once
// What a control of the editor toolkit reports a user's change to: the page
// controllers and the editor implement it.

class CControl;

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
};
