// The signal and slot names the GUI code uses, on top of libsigc++ 2.
#pragma once
#include <sigc++/sigc++.h>

namespace SigC {

// Base of every object whose member functions are connected: connections end with it.
typedef sigc::trackable Object;

template <class R>
using Signal0 = sigc::signal0<R>;
template <class R, class A1>
using Signal1 = sigc::signal1<R, A1>;
template <class R, class A1, class A2>
using Signal2 = sigc::signal2<R, A1, A2>;

template <class T, class Method>
auto slot(T& object, Method method)
{
    return sigc::mem_fun(object, method);
}

}  // namespace SigC

// Connects a signal to a member function of the object the call is made from.
#define CONNECT(sender, method) (sender).connect(SigC::slot(*this, &method))
