# Added to the project by the kit's test: its scenario once more, on the phone's processor alone, as a
# project asks for it with ARGS --cpu arm.
find_package(PhoneFrame REQUIRED)
enable_testing()
add_phonesim_scenario(phone_alone SCRIPT ${PHONE_ALONE_SCRIPT} ARGS --cpu arm)
