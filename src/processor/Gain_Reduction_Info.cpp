#include "processor/Gain_Reduction_Info.h"

#include <algorithm>

Steinberg::tresult Gain_Reduction_Info::query_from_controller(const Steinberg::TUID interface_id, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual(interface_id, Presonus::IGainReductionInfo_iid))
        return queryInterface(interface_id, obj);
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API Gain_Reduction_Info::queryInterface(const Steinberg::TUID interface_id, void** obj)
{
    using namespace Steinberg;
    if (FUnknownPrivate::iidEqual(interface_id, Presonus::IGainReductionInfo_iid) || FUnknownPrivate::iidEqual(interface_id, FUnknown_iid))
    {
        addRef();
        *obj = static_cast<Presonus::IGainReductionInfo*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

double PLUGIN_API Gain_Reduction_Info::getGainReductionValueInDb()
{
    double sum = 0.0;
    for (const auto& channels : record.gain_reduction_db)
        sum += std::min(channels[0].load(std::memory_order_relaxed), channels[1].load(std::memory_order_relaxed));
    return std::min(sum, 0.0);
}
