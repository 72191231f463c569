#!/bin/bash
# The dynamics comparison: Ardentis' compressor and gate, each alone in the strip, against LSP Compressor
# Stereo and LSP Gate Stereo at matched settings (peak detection of the two channels' mean, threshold,
# ratio, attack, release; the compressor's knee as wide as Ardentis' at ratio 4, 14.3 dB).
# Usage: dyn-cases.sh [peerbench options...]   e.g. dyn-cases.sh --latency,  dyn-cases.sh --rounds 40
# Env: as eq-cases.sh.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ARDENTIS=${ARDENTIS:-$ROOT/build/Ardentis_artefacts/Release/VST3/Ardentis.vst3}
PEERBENCH=${PEERBENCH:-/tmp/peerbench-build/peerbench_artefacts/Release/peerbench}
# Parameters by index (the compressor's names occur twice): 0 and 51 the equalisers, 102.. the
# compressor, 136.. the gate (ardentis-host params lists them).
ALONE="#0=Off,#51=Off"
COMP="$ALONE,#102=On,#103=-18 dB,#104=4,#105=10 ms,#106=100 ms"
GATE_AT() { echo "$ALONE,#102=Off,#136=On,#137=$1 dB,#138=4,#139=10 ms,#140=100 ms"; }
GATE=$(GATE_AT -40)
# LSP: thresholds as linear gains (-18 dB = 0.1259, -40 dB = 0.01); knee 0.44 = -7.14 dB on each side.
LSP_COMP="scm=Peak,scs=Middle,al=0.1259,cr=4,at=10,rt=100,kn=0.44"
LSP_GATE="scm=Peak,scs=Middle,gt=0.01,at=10,rt=100,gr=0.0631"
# The noise (-12 dBFS RMS) mostly clears a -40 dB threshold; at -6 dB the gate works on most samples.
GATE_WORKING=$(GATE_AT -6); LSP_GATE_WORKING="${LSP_GATE/gt=0.01/gt=0.5012}"

exec "$PEERBENCH" --baseline lsp-comp --baseline lsp-gate "$@" \
  --case "ardentis-comp:$ARDENTIS:$COMP" \
  --case "ardentis-gate:$ARDENTIS:$GATE" \
  --case "lsp-comp:http://lsp-plug.in/plugins/lv2/compressor_stereo:$LSP_COMP" \
  --case "lsp-gate:http://lsp-plug.in/plugins/lv2/gate_stereo:$LSP_GATE" \
  --case "ardentis-gate-working:$ARDENTIS:$GATE_WORKING" \
  --case "lsp-gate-working:http://lsp-plug.in/plugins/lv2/gate_stereo:$LSP_GATE_WORKING"
