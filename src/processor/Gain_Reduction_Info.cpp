/*
 * Answers the host's gain-reduction query from the processor's shared record. The two query paths
 * differ only in whether FUnknown is answered. The value sums each module's worse channel, capped
 * at 0 dB.
 */
#include "processor/Gain_Reduction_Info.h"

#include "processor/Owned_Interface.h"

#include <algorithm>

Steinberg::tresult Gain_Reduction_Info::query_from_controller(const Steinberg::TUID interface_id, void** obj)
{
    return query_owned<Presonus::IGainReductionInfo>(*this, Presonus::IGainReductionInfo_iid, interface_id, obj, false);
}

Steinberg::tresult PLUGIN_API Gain_Reduction_Info::queryInterface(const Steinberg::TUID interface_id, void** obj)
{
    return query_owned<Presonus::IGainReductionInfo>(*this, Presonus::IGainReductionInfo_iid, interface_id, obj, true);
}

double PLUGIN_API Gain_Reduction_Info::getGainReductionValueInDb()
{
    double sum = 0.0;
    // Each entry adds its more negative channel: -3 and -5 dB give -5, and a second entry at -2
    // brings the sum to -7.
    for (const auto& channels : record.gain_reduction_db)
        sum += std::min(channels[0].load(std::memory_order_relaxed), channels[1].load(std::memory_order_relaxed));
    // The cap keeps a positive reading from being reported as a gain.
    return std::min(sum, 0.0);
}
