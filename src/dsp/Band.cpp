/*
 * Moves a band's pending designs into its filters: precision is settled first, so each role's
 * coefficients go into the single or double filter that will run it, and the installed version
 * then catches up with the pending one.
 */
#include "dsp/Band.h"

Band::Band() { pending.fill(unity); }

void Band::install_pending()
{
    adopt_precision();
    for (size_t r = 0; r < 4; ++r)
        install(static_cast<Role>(r), pending[r]);
    // Once the versions match, the audio thread sees nothing new to install.
    installed_version = pending_version;
}

void Band::adopt_precision()
{
    for (size_t r = 0; r < 4; ++r)
    {
        // A role changing precision carries its state across, so the signal runs on unbroken.
        const bool now_precise = pending[r].needs_double;
        if (now_precise && !precise[r])
        {
            precise_filters[r].s1 = filters[r].s1;
            precise_filters[r].s2 = filters[r].s2;
        }
        else if (!now_precise && precise[r])
        {
            filters[r].s1 = static_cast<float>(precise_filters[r].s1);
            filters[r].s2 = static_cast<float>(precise_filters[r].s2);
        }
        precise[r] = now_precise;
    }
}

void Band::reset()
{
    for (auto& f : filters)
        f.reset();
    for (auto& f : precise_filters)
        f.reset();
}

void Band::snap_to_zero()
{
    for (auto& f : filters)
        f.snap_to_zero();
    for (auto& f : precise_filters)
        f.snap_to_zero();
}
