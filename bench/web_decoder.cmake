# The WebAssembly decoder against the native library on the same 1% patch chain
# (bench/web_decoder.sh runs both).
add_executable(web_decoder_chain web_decoder_chain.cpp)
target_link_libraries(web_decoder_chain PRIVATE orvix_web orvix_standin orvix_json)
target_include_directories(web_decoder_chain PRIVATE ${PROJECT_SOURCE_DIR}/src)
orvix_warnings(web_decoder_chain)
