#include "dsp/Band.h"

Band::Band() { pending.fill(unity); }

void Band::install_pending()
{
    for (size_t r = 0; r < 4; ++r)
        install(static_cast<Role>(r), pending[r]);
    installed_version = pending_version;
}

void Band::reset()
{
    for (auto& f : filters)
        f.reset();
}

void Band::snap_to_zero()
{
    for (auto& f : filters)
        f.snap_to_zero();
}
