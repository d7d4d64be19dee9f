#pragma once
// What a render takes from the user, as plain values: the operator, its
// parameters, its post-processing and the panorama switches. The run without
// dialog reads them from the stored settings; the library's callers fill them
// by hand. Nothing here needs a window.
#include <array>

#include "compressor/CompressorParameters.h"
#include "host/Operators.h"
#include "mapping/PostProcessing.h"
#include "mapping/Pyramid.h"
#include "mapping/ReceptorOperator.h"
#include "platform/SettingsMembers.h"

namespace orv {

/// The operators, valued as their index in kOperatorNames (the dialog's tabs).
enum class OperatorKind { Simplex, Receptor, Compressor };

const char* OperatorName(OperatorKind kind);

/// One render's parameters; the defaults are the plug-in's.
struct RenderParameters {
  OperatorKind kind = OperatorKind::Compressor;
  ReceptorParameters receptor;
  CompressorParameters compressor;
  /// The post-processing of `kind`.
  PostProcessingParameters post;
  PyramidOptions pyramid;
  /// Black, white and curve chosen from the overview's histogram ("Auto").
  bool autoLevels = false;
  /// The operator's parameters, its saturation and then the levels chosen from
  /// the source and its noise (whole-picture "Auto"); see AutoParameters.
  bool autoOperator = false;
};

/// The operators' members of a settings document, each operator with its own
/// post-processing: what the dialog's tabs show and store.
struct StoredOperators {
  OperatorKind active = OperatorKind::Compressor;
  ReceptorParameters receptor;
  CompressorParameters compressor;
  std::array<PostProcessingParameters, kOperatorCount> post;

  /// The parameters of a render with operator `kind`.
  RenderParameters For(OperatorKind kind) const;
};

/// Reads the "Orvelline" member of a settings document over `operators`:
/// "Active" chooses by exact name, then "Simplex", "Receptor" and
/// "Compressor" each read their own members. Without the member nothing
/// changes; absent or mistyped members keep their value.
void ReadStoredOperators(const SettingsObject& document, StoredOperators& operators);

/// Sets the "Orvelline" member: "Active", then "Simplex", "Receptor" and "Compressor".
void WriteStoredOperators(SettingsObject& document, const StoredOperators& operators);

}  // namespace orv
