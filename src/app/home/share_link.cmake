# orvix_home_share: the root screen's sharing side over the share state and flow, and the
# adapters of the host requests for the settings, access and file transfer screens.
orvix_library(orvix_home_share share_link.cpp)
target_link_libraries(orvix_home_share
  PUBLIC orvix_home_root orvix_sharing_flow orvix_sharing_settings orvix_sharing_access
    orvix_sharing_transfer QCoro6::Core)
