#pragma once

#include <pluginterfaces/base/funknown.h>

// The VST3 objects that live inside the processor (the gain-reduction answer, the console link)
// answer queries alike: their own interface, and FUnknown when `unknown_too`, with a reference
// added; nothing else.
template <typename Interface>
Steinberg::tresult query_owned(Interface& self, const Steinberg::TUID own_id, const Steinberg::TUID asked, void** obj,
                               bool unknown_too)
{
    using Steinberg::FUnknownPrivate::iidEqual;
    if (iidEqual(asked, own_id) || (unknown_too && iidEqual(asked, Steinberg::FUnknown_iid)))
    {
        self.addRef();
        *obj = static_cast<Interface*>(&self);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}
