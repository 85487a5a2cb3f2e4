/*
 * Joins message and code: "timeout" with 7 gives "timeout (code 7)".
 */
#include "platform/ad_service.h"

namespace muatan {

std::string AdService::ErrorText(const AdError& error) const {
  return error.message + " (code " + std::to_string(error.code) + ")";
}

}  // namespace muatan
